// A fixture for the layering check: the lowest layer of the store reaching up to the dataset.
#pragma once

#include "tablestore/dataset/table.h"
