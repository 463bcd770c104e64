#!/usr/bin/env python3
"""Times the kernels in other engines of the same WebAssembly, in turn with this one: peers.py BUILD_FOLDER

Prints benchmark runs as JSON: "Paired/<benchmark>" for this engine's own, measured in the same rounds, with
"Paired/Mean<Mode>" the geometric mean of its four kernels; and "V8/<Kernel>", "V8Baseline/<Kernel>" (its first tier
alone) and "WasmInterp/<Kernel>", each with a "Mean" of the four.
Each peer's results for seed 1 must equal this engine's, or the run fails. Times are the medians of the rounds, as the
other benchmarks' are the medians of their repetitions.
"""
import json
import math
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
KERNELS = ["Crc", "Sort", "Movement", "Recursion"]
ROUNDS = 5
SECONDS = 0.2
INTERPRETED_CALLS = 4  # by the peer's interpreter in one process, besides the call that is checked


def own_runs(build):
    """This engine's kernels and the results that the peers must reproduce."""
    kernels = "|".join(KERNELS)
    output = subprocess.run([build / "bench/vm/vm_bench", "--benchmark_format=json", f"--benchmark_min_time={SECONDS}",
                             f"--benchmark_filter=^(KernelResults|({kernels})(Native|Interpreted|Compiled)$)"],
                            check=True, capture_output=True, text=True).stdout
    runs = json.loads(output)["benchmarks"]
    for run in runs:
        if run.get("error_occurred"):
            sys.exit(f"{run['name']}: {run['error_message']}")
    checks = next(run for run in runs if run["name"].startswith("KernelResults"))
    results = [int(checks[f"kernel{kernel}"]) for kernel in range(len(KERNELS))]
    times = {run["name"]: run["cpu_time"] * unit(run) for run in runs if not run["name"].startswith("KernelResults")}
    return results, times


def unit(run):
    return {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]


def v8(wasm, options):
    output = subprocess.run(["node", *options, HERE / "v8_kernels.mjs", wasm, str(len(KERNELS)), str(SECONDS)],
                            check=True, capture_output=True, text=True).stdout
    measured = json.loads(output)
    return measured["results"], measured["nanoseconds"]


def interpreter_modules(wasm, folder):
    """For each kernel, the module with one export that calls it `calls` times, seed 1 first, and returns that result."""
    text = subprocess.run(["wasm2wat", wasm], check=True, capture_output=True, text=True).stdout
    text = re.sub(r'\(export "vmMain" \(func \$vmMain\)\)', "", text)
    body = text.rstrip().removesuffix(")")
    modules = {}
    for kernel in range(len(KERNELS)):
        for calls in (1, 1 + INTERPRETED_CALLS):
            loop = "".join(f"(drop (call $vmMain (i32.const {kernel}) (i32.const {seed}) (i32.const 0) (i32.const 0)))"
                           for seed in range(2, calls + 1))
            entry = (f'(func (export "kernel") (result i32) {loop}'
                     f"(call $vmMain (i32.const {kernel}) (i32.const 1) (i32.const 0) (i32.const 0)))")
            source = pathlib.Path(folder) / f"kernel{kernel}_{calls}.wat"
            source.write_text(body + entry + ")\n")
            binary = source.with_suffix(".wasm")
            subprocess.run(["wat2wasm", source, "-o", binary], check=True)
            modules[kernel, calls] = binary
    return modules


def wasm_interp(modules):
    results, nanoseconds = [], []
    for kernel in range(len(KERNELS)):
        spent = {}
        for calls in (1, 1 + INTERPRETED_CALLS):
            start = time.perf_counter_ns()
            output = subprocess.run(["wasm-interp", "--run-all-exports", modules[kernel, calls]], check=True,
                                    capture_output=True, text=True).stdout
            spent[calls] = time.perf_counter_ns() - start
            result = int(re.search(r"kernel\(\) => i32:(-?\d+)", output).group(1))
            if calls == 1:
                results.append(result - (1 << 32) if result >= 1 << 31 else result)
        nanoseconds.append((spent[1 + INTERPRETED_CALLS] - spent[1]) / INTERPRETED_CALLS)
    return results, nanoseconds


def main(build):
    build = pathlib.Path(build)
    wasm = build / "bench/vm/kernels_module_bytecode.wasm/module.wasm"
    rounds = {}
    with tempfile.TemporaryDirectory() as folder:
        modules = interpreter_modules(wasm, folder)
        for _ in range(ROUNDS):
            expected, own = own_runs(build)
            for name, value in own.items():
                rounds.setdefault(f"Paired/{name}", []).append(value)
            for mode in ("Native", "Interpreted", "Compiled"):
                times = [own[kernel + mode] for kernel in KERNELS]
                rounds.setdefault(f"Paired/Mean{mode}", []).append(math.prod(times) ** (1 / len(times)))
            peers = {"V8": v8(wasm, []), "V8Baseline": v8(wasm, ["--liftoff-only"]), "WasmInterp": wasm_interp(modules)}
            for peer, (results, nanoseconds) in peers.items():
                if results != expected:
                    sys.exit(f"{peer} computed {results}, this engine {expected}")
                for kernel, value in zip(KERNELS, nanoseconds):
                    rounds.setdefault(f"{peer}/{kernel}", []).append(value)
                rounds.setdefault(f"{peer}/Mean", []).append(math.prod(nanoseconds) ** (1 / len(nanoseconds)))

    runs = [{"name": name, "run_type": "iteration", "cpu_time": statistics.median(values),
             "real_time": statistics.median(values), "time_unit": "ns"} for name, values in rounds.items()]
    print(json.dumps(runs))


if __name__ == "__main__":
    main(sys.argv[1])
