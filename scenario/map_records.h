#pragma once
// The map's records of a saved adventure live with the map model.
#include "map/map_records.h"
