/*
 * Times the botlib precompiler against the system's cpp on the same generated script of about a
 * megabyte. The first reads tokens within the process; the second is started through a shell, so
 * both are measured in real time, as the processor time of a child would not be counted.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/text.h"
#include "botlib/script/source.h"
#include "support/test_core.h"

namespace {

void AddScripts(const TestCore& core) {
    std::string defines = "#define WEIGHT(low, high) balance(low, high, (low + high) / 2)\n";
    for (int i = 0; i < 500; ++i) defines += Str_Format("#define INVENTORY_%d %d\n", i, i);
    core.AddFile("defines.h", defines);

    std::string script = "#include \"defines.h\"\n";
    // INVENTORY_n is defined as n, so the condition drops the blocks for 0 to 9, ten out of every
    // 500.
    for (int i = 0; script.size() < 1 << 20; ++i) {
        script += Str_Format("#if INVENTORY_%d > 9\nitem \"name_%d\" { // a comment\n  index INVENTORY_%d\n"
                             "  mins {-15, -15, 0.5}\n  return WEIGHT(10, %d);\n}\n#endif\n",
                             i % 500, i, i % 500, i);
    }
    core.AddFile("script.c", script);
}

void Precompiler(benchmark::State& state) {
    const TestCore core;
    AddScripts(core);
    for (auto _ : state) {
        precompSource_t source = Precomp_LoadSource("", "script.c").value();
        for (parseToken_t token; Precomp_ReadToken(source, token);) continue;
    }
    // Errors are looked for in the printed output, once for all iterations.
    if (!Test_TakeOutput().empty()) state.SkipWithError("the script has errors");
}
BENCHMARK(Precompiler)->UseRealTime();

void Cpp(benchmark::State& state) {
    const TestCore core;
    AddScripts(core);
    const std::string command = "cpp -P '" + (core.GamePath() / "script.c").string() + "' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("cpp failed");
    }
}
BENCHMARK(Cpp)->UseRealTime();

}  // namespace
