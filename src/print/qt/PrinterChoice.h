#pragma once

class QPrinter;

// The printer and options the person last chose in a printer dialog, kept in the program's settings
// (~/.config/sorvix/) so that the next start prints as this one did. The settings are anyone's to edit:
// what is read back is checked, and a printer no longer there leaves the system's default.
namespace PrinterChoice {
void keep(const QPrinter &printer);
void restore(QPrinter &printer);
} // namespace PrinterChoice
