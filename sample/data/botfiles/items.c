// The items that bots know. The course has one, which marks the end of the run; no player sees it.
iteminfo "item_finish"
{
    name "Finish"
    modelindex 1
    respawntime 10
    mins {-15, -15, -15}
    maxs {15, 15, 15}
}
