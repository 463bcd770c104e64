// Words that mean the same, the first of each group being the one that is said. The number before a block is the
// context in which its groups hold.
#define CONTEXT_NORMAL 1

CONTEXT_NORMAL
{
    [("finish line", 1), ("finish", 0), ("line", 0)]
    [("well done", 2), ("good run", 1), ("nice run", 1)]
}
