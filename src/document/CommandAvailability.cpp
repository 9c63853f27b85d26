/*
 * Turns reported events into enabled states by way of a table. apply() looks up the event's row
 * and hands each cell other than Keep to set(), which stores the state and tells the listener only
 * when it differs.
 */
#include "document/CommandAvailability.h"

namespace {
enum Effect : signed char
{
    Keep = 0,
    Enable = 1,
    Disable = -1
};

struct Row
{
    CommandEvent event;
    Effect save, saveAs, print, removeListing;
};

// Which command each event enables or disables.
constexpr Row table[] = {
    // event                                   Save     SaveAs   Print    RemoveListing
    {CommandEvent::EditingCommandCompleted, Enable, Enable, Enable, Keep},
    {CommandEvent::TextEdited, Enable, Enable, Keep, Keep},
    {CommandEvent::ListingSaved, Enable, Keep, Keep, Enable},
    {CommandEvent::OpenCompleted, Enable, Enable, Keep, Keep},
    {CommandEvent::NewListing, Disable, Disable, Disable, Keep},
    {CommandEvent::SelectedEntryAdded, Keep, Keep, Enable, Keep},
};
} // namespace

void CommandAvailability::apply(CommandEvent event)
{
    for (const Row &row : table) {
        if (row.event != event)
            continue;
        // The order must match the Command enumerators, as the index is cast to one: ListingSaved
        // enables indexes 0 and 3, Save and RemoveListing, and leaves the other two alone.
        const Effect effects[] = {row.save, row.saveAs, row.print, row.removeListing};
        for (std::size_t i = 0; i < std::size(effects); ++i) {
            if (effects[i] != Keep)
                set(static_cast<Command>(i), effects[i] == Enable);
        }
    }
}

void CommandAvailability::setListener(Listener listener)
{
    listener_ = std::move(listener);
    if (listener_) {
        for (std::size_t i = 0; i < enabled_.size(); ++i)
            listener_(static_cast<Command>(i), enabled_[i]);
    }
}

void CommandAvailability::set(Command command, bool enabled)
{
    bool &current = enabled_[static_cast<std::size_t>(command)];
    if (current == enabled)
        return;
    current = enabled;
    // Called after the state is stored, so a listener that asks isEnabled() gets the new value.
    if (listener_)
        listener_(command, enabled);
}
