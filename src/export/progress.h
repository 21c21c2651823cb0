#pragma once
// The progress reporter and its sink live with the record walk in the dataset layer, which
// the copy to DBF shares with the writers; the export code includes them from here.
#include "dataset/progress.h"
