// A help to map makers and players: the map's trigger brushes, player-clip brushes and slick floors drawn as
// see-through polygons in the game's view, each kind while its variable is on.
#pragma once

// Builds the polygons from the collision map that the client-game module has loaded; the last map's go.
void CL_BuildTriggerVis();

// Adds the polygons that are switched on and in view to the scene that is about to be rendered.
void CL_AddTriggerVisToScene();
