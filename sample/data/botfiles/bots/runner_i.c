// What the runner makes of items: the finish is all it wants.
weight "item_finish"
{
    return 100;
}
