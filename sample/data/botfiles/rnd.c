// Random strings: a chat message names one, and one of its strings is said in its place.
praise = {
    "well done";
    "good run";
}

finish_words = {
    "made it";
    "there";
}
