// The user's configuration: running its scripts, saving it, and changing to another game directory.
#pragma once

// default.cfg, then, unless in safe mode, the saved configuration and autoexec.cfg.
void Com_ExecuteConfigFiles();

// Writes y3config.cfg when a binding or an archived variable has changed since start-up or the last save.
void Com_SaveConfigIfModified();

// Takes all down that belongs to the game directory, and starts again from fs_game.
void Com_GameRestart(int checksumFeed, bool disconnect);

// Registers writeconfig and game_restart.
void Com_AddConfigCommands();
