// Replies to heard lines: keys that must hold, a priority, and the messages of which one is said.
[(0, " finished in ", 1)] = 1
{
    praise, ", ", 0, "!";
}
