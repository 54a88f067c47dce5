/*
 * Holds the fixed description of the four log tabs in one table, built on first use. TLogForm
 * reads it by index to build each tab, and question words the emptying prompt from a caption.
 */
#include "TLogTabs.h"

using RadiusSchema::Log;

const QList<TLogTabSpec>& TLogTabs::all()
{
    // Each tab has one button per visible title, in the same order, so button i sits over title i.
    // The "&" marks the letter of the button's Alt shortcut. timeColumn counts the hidden key
    // column, so "Time", which is title 4 of the Error tab, is column 5.
    static const QList<TLogTabSpec> tabs = {
        {Log::Error, "ErrorTab", "Error Log", "ErrorGrid",
         {"ID", "Name In Packet", "Error", "Error ID", "Time", "Port", "IPAddress"}, 5,
         {{"ErrorReqOrderButton", "&ID", "RequestID"},
          {"ErrorNameOrderButton", "&Name In Packet", "UserName"},
          {"ErrorDescriptionButton", "Error &Description", "ErrorStr"},
          {"ErrorIDOrderButton", "&Error", "ErrorID"},
          {"ErrorTimeOrderButton", "&Time", "RTime"},
          {"ErrorPortOrderButton", "&Port", "UDPPort"},
          {"ErrorIPAddressOrderButton", "IP &Address", "IPAddress"}}},
        {Log::Request, "RequestTab", "Request Log", "RequestGrid",
         {"ID", "UserName", "Time", "Port", "IP Address"}, 3,
         {{"ReqIDOrderButton", "&ID", "RequestID"},
          {"ReqNameOrderButton", "&Name In Packet", "UserName"},
          {"ReqTimeOrderButton", "&Time", "RTime"},
          {"ReqPortOrderButton", "&Port", "Port"},
          {"ReqIPAddressButton", "IP &Address", "IPAddr"}}},
        {Log::Accept, "AcceptTab", "Accept Log", "AcceptGrid",
         {"ID", "UserName", "Type", "TimeSent", "IP Address"}, 4,
         {{"AcceptIDOrderButton", "&ID", "RequestID"},
          {"AcceptNameOrderButton", "&Name In Packet", "UserName"},
          {"AcceptTypeOrderButton", "&Type", "AType"},
          {"AcceptTimeOrderButton", "&Time", "TimeSent"},
          {"AcceptIPAddressOrderButton", "IP &Address", "IPAddress"}}},
        {Log::Challenge, "ChallengeTab", "Challenge Log", "ChallengeGrid",
         {"ID", "UserName", "Challenge", "TimeSent", "IP Address"}, 4,
         {{"ChalIDOrderButton", "&ID", "RequestID"},
          {"ChalNameOrderButton", "&Name In Packet", "UserName"},
          {"ChalChalOrderButton", "&Challenge", "Challenge"},
          {"ChalTimeOrderButton", "&Time", "TimeSent"},
          {"ChalIPAddressOrderButton", "IP &Address", "IPAddress"}}},
    };
    return tabs;
}

// For index 0 this gives "Empty Error Log ?", with the space before the mark kept.
QString TLogTabs::question(int index) { return QStringLiteral("Empty ") + at(index).caption + QStringLiteral(" ?"); }
