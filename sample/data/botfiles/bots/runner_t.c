// The runner's own lines, by type.
chat "runner"
{
    type "finish"
    {
        "finish line, ", finish_words, "!";
    }
}
