// Replies to heard lines: keys that must hold, a priority, and the messages of which one is said.
[(0, " finished in ", 1)] = 1
{
    praise, ", ", 0, "!";
}

// A question that names the bot, about what turns here.
[&name, (1, "how is the ", 0, "?")] = 3
{
    "the ", 0, " turns well, thank you";
}
