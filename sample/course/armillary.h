// The course's one model: brass rings that turn within each other round a ball.
#pragma once

#include "model_writer/model_writer.h"

modelDesc_t Course_Armillary();
