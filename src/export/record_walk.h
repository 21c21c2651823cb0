#pragma once
// The record walk lives in the dataset layer, which the copy to DBF shares with the writers;
// the export code includes it from here.
#include "dataset/record_walk.h"
