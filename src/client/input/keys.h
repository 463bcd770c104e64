// Who gets a key: the console, a module, the chat line or its binding. The events come in through client.h.
#pragma once

// A mask of keyCatch_t. A change first releases every held key, so that no button stays down under a new owner.
void Key_SetCatcher(int catcher);

bool Key_IsAnyDown();
