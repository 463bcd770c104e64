// What every bot is, at the skills that others are interpolated between. The game module gives the numbers their
// meaning: 0 name, 1 gender, 2 chat file, 3 chat name, 4 item weights, 5 weapon weights, 6 reaction time in seconds.
skill 1
{
    0 "Bot"
    1 "it"
    2 "bots/runner_t.c"
    3 "runner"
    4 "bots/runner_i.c"
    5 "bots/runner_w.c"
    6 0.6
}

skill 4
{
    0 "Bot"
    1 "it"
    2 "bots/runner_t.c"
    3 "runner"
    4 "bots/runner_i.c"
    5 "bots/runner_w.c"
    6 0.3
}

skill 5
{
    0 "Bot"
    1 "it"
    2 "bots/runner_t.c"
    3 "runner"
    4 "bots/runner_i.c"
    5 "bots/runner_w.c"
    6 0.1
}
