#pragma once

struct MainState;

// File > Export Selected List...: writes the whole Selected List, grouped as it prints, to a text, Markdown
// checklist or CSV file chosen in the save dialog.
void exportSelectedList(MainState &state);
