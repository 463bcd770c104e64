// What bots make of the lines they hear: a template of strings and variables, with a type and a subtype.
#define CONTEXT_NORMAL 1
#define MSG_FINISHED 1
#define MSG_SAID 2

CONTEXT_NORMAL
{
    0, " finished in ", 1 = (MSG_FINISHED, 0);
    0, ": ", 1 = (MSG_SAID, 0);
}
