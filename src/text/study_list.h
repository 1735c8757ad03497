#pragma once

void WriteStudyList();
