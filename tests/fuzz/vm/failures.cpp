// Inputs that once failed the vm target, kept as text so that the replay builds them again; no image is stored.
#include "fuzz/vm/failures.h"

#include "bytecode/assembler.h"

namespace {

// Ended interpreted and looped compiled: the procedure that the engine calls read, through a frame address, past the
// region's end, where compiled code found the guard bytes and the interpreter, through the op-stack, the region's
// start.
constexpr const char* FRAME_ABOVE_THE_REGION =
    "enter 48; local 16; const 32768; store4; local 20; const 2090094288; store4; local 24; const -39423796; "
    "store4; local 28; const 128; store4; local 32; const -1505562649; store4; local 36; const -775358437; "
    "store4; const 31; const 2147483647; const 4; load4; add; eq 42; local 16; const 24; load1; push; ignore; "
    "undef; bor; const 21; modu; add; load4; local 16; const 8; add; load4; bor; pop; local 16; local 60; "
    "load4; local 78; const 16; add; load4; add; const 3; modu; add; local 18; block_copy 21; "
    "const 2147483647; sex16; local 20; load4; ltu 62; const 83; jump; local 56; load4; sex16; const 12; "
    "load4; const 4; load2; addf; eqf 83; local 20; const 2054450554; push; ignore; undef; add; store4; "
    "const 4; const 2; add; local 27; block_copy 12; local 16; const 0; add; const 4; load4; const 2; rshu; "
    "local 60; load4; local 36; load2; subf; add; local 16; load2; local 16; local 16; const 1325400064; cvfi; "
    "const 24; modu; add; load1; sex8; sex8; const 21; modu; add; load4; addf; const 31; local 16; "
    "local 11280; const 4; add; load4; cvfi; const 23; modu; add; load2; sex16; lsh; gtf 133; local 24; "
    "const 9; store4; local 24; load4; arg 8; store1; const 4; const 16; add; load4; const 2147483647; "
    "const 1; bor; const 2147483647; band; divu; const 1325400064; local 60; load4; mulf; geu 166; local 20; "
    "local 20; load4; store4; const 8; const -1; local 56; load4; pop; const -3; modu; const 1056964608; mulf; "
    "arg 8; const -107; call; store4; local 24; local 16; local 16; const 16; add; load1; sex8; "
    "const -2147483648; subf; const 21; modu; add; load4; local 56; load4; bor; arg 8; const 20; load4; "
    "const 4; load2; divf; arg 12; const -1001; call; store2; local 44; const 3; store4; const 2147483647; "
    "local 21; load4; pop; const -3; modi; local 60; load4; const 4; local 20; load4; negi; const 21; modu; "
    "add; load4; bxor; ltu 254; const 4; const 2147483647; const 21; modu; add; local 28; load4; local 16; "
    "const 0; add; load4; subf; store4; local 20; local 20; load4; store4; local 16; local 22; load4; negf; "
    "const 21; modu; add; const 4637; undef; const 4; local 24; load1; sex8; local 28; load4; pop; const 7; "
    "divu; const 21; modu; add; load4; bor; store4; const 127; local 16; const 16; load2; bcom; const 21; "
    "modu; add; load4; local 20; load2; divf; gtf 295; const 4; const 2017202192; const -1; band; const 21; "
    "modu; add; const 587890944; const 12; load4; add; store4; const 4; local 16; const 16; add; load4; "
    "const 21; modu; add; local 16; const 0; add; load4; local 28; load4; divf; store4; local 32; const 31; "
    "store4; local 44; local 44; load4; const 1; sub; store4; local 42; load4; const 0; gti 195; local 32; "
    "const -1; cvfi; arg 8; local 20; load4; arg 12; const -1001; call; const 127; add; store4; const 23; "
    "const 2139095040; local 24; load4; add; local 16; local 24; load1; cvif; const 24; modu; add; load1; "
    "sex16; local 32; load4; sub; local 24; load4; const -2147483648; add; ltu 28; pop; local 60; load4; "
    "local 56; load4; const 8; load4; mulu; local 16; const 20; add; load1; sex8; sex8; const 1; bor; "
    "const 2147483647; band; divu; bor; store4; const 0; const 31; muli; local 16; load4; add; const 31; muli; "
    "local 20; load4; add; const 31; muli; local 24; load4; add; const 31; muli; local 28; load4; add; "
    "const 31; muli; local 32; load4; add; const 31; muli; local 36; load4; add; leave 48; const 397; jump; "
    "push; leave 48; enter 48; local 16; const 1553871124; store4; local 20; const -2147483648; store4; "
    "local 24; const 2047275358; store4; local 28; const -1071644672; store4; local 32; const -129; store4; "
    "local 36; const -1071644672; store4; const 127; const 1814790332; mulf; local 16; const 4; add; load4; "
    "push; ignore; undef; mulf; eqf 445; const 2; arg 8; const 0; local 24; load4; band; arg 12; local 40; "
    "const -1001; call; store4; local 33; local 40; load4; store4; local 44; const 3; store4; local 16; "
    "const 16; add; const 19; load4; const -2035667274; muli; local 56; load4; const 1821092624; const 1; bor; "
    "const 2147483647; band; modu; local 16; load1; local 16; const 1; add; load4; bor; eqf 474; pop; "
    "const 12; load4; store2; local 20; local 20; load4; store4; local 44; local 44; load4; const 1; sub; "
    "store4; local 44; load4; const 0; gti 448; local 16; const 31; const 33; addf; const 21; modu; add; "
    "const -128; local 60; load4; local 16; local 16; load4; const 12; load4; pop; const -3; divi; const 23; "
    "modu; add; load2; pop; const -3; modi; arg 8; local 56; load4; local 36; load4; addf; arg 12; "
    "const -1001; call; lsh; store4; local 32; const -276913368; arg 8; const 128; negi; arg 12; const -1001; "
    "call; local 16; const 8; add; load4; negi; local 16; const 4; const 12; add; load4; negf; const 21; modu; "
    "add; load4; local 16; local 20; load1; sex8; local 24; load4; muli; const 23; modu; add; load2; mulu; "
    "eq 572; pop; local 16; local 20; load4; local 56; load4; mulf; const 21; modu; add; load4; store4; break; "
    "local 16; local 16; local 16; const 2139095040; const 21; modu; add; load4; const 128; bxor; const 21; "
    "modu; add; load4; const 21; modu; add; const 53724357; sex16; const 8; load4; const 4; const 16; add; "
    "load2; bor; mulf; local 16; const 16; add; load4; add; store4; local 16; const 16; add; load4; local 56; "
    "load4; lsh; const 0; local 60; load4; band; gtu 621; const 685; jump; local 21; const 1325400064; "
    "local -70000; undef; band; const 4; const 4194320; add; load4; sex8; addf; store2; local 56; load4; cvif; "
    "local 16; load4; gei 641; const 660; jump; const 8; local 35; load4; local 16; local 16; const 20; add; "
    "load4; local 16; const 16; add; load1; rshi; const 21; modu; add; load4; band; store4; local 16; "
    "local 20; undef; cvfi; const 21; modu; add; local 32; load4; const 6; load4; subf; const 31; local 16; "
    "const 933699914; const 8; load4; sub; const 21; modu; add; load4; mulu; divf; store4; local 17; local 22; "
    "load4; local 56; load4; lsh; const 21; load4; const 31; divf; muli; local 28; load4; const 2; bor; "
    "const 1056964608; mulf; arg 8; const -111; call; pop; const -3; divi; store4; local 28; load1; const 3; "
    "modu; const 2; lsh; const 28; add; load4; jump; const 15; load1; arg 8; const -388388146; cvfi; arg 12; "
    "local 40; const -1001; bcom; bcom; call; store4; local 24; local 671088669; undef; store4; break; "
    "local 20; local 20; load4; store4; const 742; jump; local 16; const 0; add; load4; const 4; const 8; add; "
    "load2; sex16; band; const 1056964608; mulf; arg 8; const -111; call; pop; const 0; const 31; muli; "
    "local 16; load4; add; const 31; muli; local 20; load4; add; const 31; muli; local 24; load4; add; "
    "const 31; muli; local 28; load4; add; const 31; muli; local 32; load4; add; const 31; muli; local 36; "
    "load4; add; leave 48; const 792; jump; push; leave 48; word 2147483647; word 31; word -128; "
    "word -2147483648; word 385778404; word -128; word 719; word 735; word 736; target 83886799; target 735; "
    "target 736";

// Ended interpreted and looped compiled, as it may: `wait` loops on a word of its frame that it never wrote, where the
// interpreter finds what `count` left and compiled code, which kept that word in a register, finds 0.
constexpr const char* UNWRITTEN_WORD_CHOOSES_THE_PATH =
    "proc main 16; const count; call; pop; const wait; call; return; endproc;"
    "proc count 16; local 8; const 3; store4; again: local 8; local 8; load4; const 1; sub; store4;"
    "local 8; load4; const 1; gti again; const 0; return; endproc;"
    "proc wait 16; waiting: local 8; load2; const 0; eq waiting; const 7; return; endproc";

}  // namespace

// Assembles the texts anew on each call, so the images follow any change to the assembler or to
// the image format. The first text branches to bare instruction numbers, such as "eq 42", while
// the second uses labels. Adding or removing an instruction in the first therefore moves
// everything behind it and sends its branches, and the targets listed at its end, to other places;
// it must be kept word for word to go on showing the same failure.
std::vector<std::vector<uint8_t>> Fuzz_VmFailures() {
    // In the second text, `count` stores 3 at local 8, lowers it to 2, goes round again because 2
    // is greater than 1, lowers it to 1 and returns. `main` then calls `wait`, whose frame has the
    // same size and so lies in the same place: the interpreter reads the 1 there, does not branch
    // and returns 7. With 0 in that word the branch to `waiting` is taken, and taken again each
    // time, since nothing in the loop writes the word. The frame sizes and the order of the two
    // calls must therefore stay as they are.
    return {Image_Write(Asm_Assemble(FRAME_ABOVE_THE_REGION)),
            Image_Write(Asm_Assemble(UNWRITTEN_WORD_CHOOSES_THE_PATH))};
}
