#ifdef NEMRA_SANITIZE

// What the desktop's libraries lose at exit is not ours to mend. A graphics driver is unloaded by then, and nameless.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus\nleak:libpulse\nleak:libLLVM\nleak:libvulkan\nleak:<unknown module>\n";
}

#endif
