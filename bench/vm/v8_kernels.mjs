// Runs the kernels' WebAssembly in this JavaScript engine as the benchmark runs them in ours: each call with a seed of
// its own, for at least the given time. Prints, as JSON, each kernel's result for seed 1 and its time per call.
//   node v8_kernels.mjs MODULE.wasm KERNEL_COUNT SECONDS
import { readFileSync } from "node:fs";

const [path, kernelCount, seconds] = process.argv.slice(2);
const { vmMain } = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(path)), {}).exports;

const results = [];
const nanoseconds = [];
let seed = 1;
for (let kernel = 0; kernel < Number(kernelCount); ++kernel) {
    results.push(vmMain(kernel, 1, 0, 0));
    const timeOf = (calls) => {
        const start = process.hrtime.bigint();
        for (let i = 0; i < calls; ++i) vmMain(kernel, ++seed, 0, 0);
        return Number(process.hrtime.bigint() - start);
    };
    timeOf(10);  // past the first tiers
    let calls = 10, spent = timeOf(calls);
    while (spent < Number(seconds) * 1e9) {
        calls *= 2;
        spent = timeOf(calls);
    }
    nanoseconds.push(spent / calls);
}
console.log(JSON.stringify({ results, nanoseconds }));
