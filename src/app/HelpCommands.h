#pragma once

struct MainState;

// Shows the help file's contents in the help window.
void onlineHelp(MainState &state);

// Shows who Sorvix belongs to and how to reach them.
void helpAbout(MainState &state);
