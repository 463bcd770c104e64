// The runner's weapon weights: with no weapons in the course, it has none.
