// The mill's one model: a water wheel whose paddles turn round its axle, written as each kind of model file.
#pragma once

#include "model_writer/model_writer.h"

modelDesc_t Mill_Wheel();
