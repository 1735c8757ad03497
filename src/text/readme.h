#pragma once

void EnsureReadme();
