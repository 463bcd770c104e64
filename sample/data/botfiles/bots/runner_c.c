// The sample's runner. What it leaves out comes from the default character.
skill 1
{
    0 "Runner"
    1 "male"
}

skill 4
{
    0 "Runner"
    1 "male"
    6 0.25
}

skill 5
{
    0 "Runner"
    1 "male"
    6 0.05
}
