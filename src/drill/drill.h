#pragma once

// The study drill: passes over the vocabulary, least-known entries first,
// until the learner quits.
void RunDrill();
