#pragma once

#include <array>
#include <functional>

// The four commands whose availability changes; every other command is always enabled.
enum class Command
{
    Save,
    SaveAs,
    Print,
    RemoveListing
};

// What a command reports having done; the table in the .cpp turns it into enabled states.
enum class CommandEvent
{
    EditingCommandCompleted,
    TextEdited,
    ListingSaved,
    OpenCompleted,
    NewListing,
    SelectedEntryAdded,
};

class CommandAvailability
{
public:
    using Listener = std::function<void(Command, bool)>;

    bool isEnabled(Command command) const { return enabled_[static_cast<std::size_t>(command)]; }
    void apply(CommandEvent event);
    // Told of every change, and once for each command as soon as it is set.
    void setListener(Listener listener);
    // Puts a command back as it was, when work is restored; commands themselves report events instead.
    void set(Command command, bool enabled);

private:
    // Save, Save As and Print start disabled; Remove Listing enabled.
    std::array<bool, 4> enabled_{false, false, false, true};
    Listener listener_;
};
