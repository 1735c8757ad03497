#pragma once

// Drops every entry with 14 hits or more, when the last record has them.
// Kill or power cut at any moment: the old ZORVA.DAT or the new one.
void PurgeLearned();
