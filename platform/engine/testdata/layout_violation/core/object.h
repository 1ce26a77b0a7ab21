#pragma once
#include "platform/engine/math/vector.h"
