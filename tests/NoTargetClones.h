// Forced into a second build of the flame: every kernel becomes the plain
// baseline function that processors without AVX2 run.
#pragma once
#define target_clones(...) noinline
