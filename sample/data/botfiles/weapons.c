// The weapons that bots know. The course is run bare-handed, so there are none.
