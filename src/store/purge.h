#pragma once

// Drops every entry with 14 hits or more, when the last record has them.
void PurgeLearned();
