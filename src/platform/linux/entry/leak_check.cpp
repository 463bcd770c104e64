#ifdef NEMRA_SANITIZE

// What the desktop's libraries lose at exit is not ours to mend.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus\nleak:libpulse\nleak:libLLVM\nleak:libvulkan\n";
}

#endif
