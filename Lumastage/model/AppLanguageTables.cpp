// The Dutch and English interface texts, one row per key.
#include "AppLanguage.h"

#include <iterator>

namespace {

struct LocalizationRow {
    const char *key;
    const char *dutch;
    const char *english;
};

// Keys are grouped by screen; the Dutch menu titles stay English where the operators know them that way.
constexpr LocalizationRow localizationRows[] = {
    {"welcome.new_project", "Nieuw Project", "New Project"},
    {"welcome.new_project_sub", "Begin met een lege cuelijst", "Start with an empty cue list"},
    {"welcome.open_project", "Project Openen", "Open Project"},
    {"welcome.open_project_sub", "Importeer een .brevantor bestand", "Import a .brevantor file"},
    {"welcome.restore_autosave", "Autosave Herstellen", "Restore Autosave"},
    {"welcome.restore_sub_default", "Ga verder waar je gebleven was", "Pick up where you left off"},
    {"welcome.restore_sub_prefix", "Laatst opgeslagen: ", "Last saved: "},
    {"welcome.recent_projects", "Recente Projecten", "Recent Projects"},
    {"welcome.no_recent", "Nog geen recente projecten", "No recent projects yet"},

    {"menu.save", "Save", "Save"},
    {"menu.export_show", "Export Show...", "Export Show..."},
    {"menu.import_show", "Import Show...", "Import Show..."},
    {"menu.export_callsheet", "Export Callsheet PDF...", "Export Callsheet PDF..."},
    {"menu.export_draaiboek", "Export Draaiboek Template...", "Export Rundown Template..."},
    {"menu.import_draaiboek", "Importeer Draaiboek...", "Import Rundown..."},
    {"menu.import_draaiboek_server", "Importeer Draaiboek van Server...", "Import Rundown from Server..."},
    {"menu.push_draaiboek_server", "Push Draaiboek naar Server...", "Push Rundown to Server..."},
    {"menu.timer_window", "Timer Window", "Timer Window"},
    {"menu.start_web", "Start Web Dashboard", "Start Web Dashboard"},
    {"menu.stop_web", "Stop Web Dashboard", "Stop Web Dashboard"},
    {"menu.scheduled_start", "Scheduled Start...", "Scheduled Start..."},
    {"menu.add_cue", "Add Cue", "Add Cue"},
    {"menu.verify_media", "Controleer Alle Media", "Verify All Media"},
    {"menu.server_settings", "Server Settings...", "Server Settings..."},
    {"menu.check_updates", "Controleer op updates...", "Check for Updates..."},
    {"menu.help", "Lumastage Help", "Lumastage Help"},
    {"menu.tour", "Rondleiding...", "Tour..."},

    {"quit.title", "Lumastage afsluiten?", "Quit Lumastage?"},
    {"quit.message", "Weet u het zeker? Alle vensters inclusief de timer worden gesloten.",
     "Are you sure? All windows including the timer will be closed."},
    {"quit.confirm", "Afsluiten", "Quit"},
    {"quit.cancel", "Annuleer", "Cancel"},
    {"quit.unsaved_title", "Onopgeslagen wijzigingen", "Unsaved changes"},
    {"quit.unsaved_message", "Je hebt onopgeslagen wijzigingen. Wil je de show opslaan voordat je afsluit?",
     "You have unsaved changes. Do you want to save the show before quitting?"},
    {"quit.save_quit", "Opslaan & Afsluiten", "Save & Quit"},
    {"quit.no_save", "Niet Opslaan", "Don't Save"},

    {"pb.verify", "Controleer Media", "Verify Media"},
    {"pb.sync_media", "Sync Media", "Sync Media"},
    {"pb.end_webinar", "Webinar Beëindigen", "End Webinar"},
    {"pb.end_webinar_confirm", "Weet je zeker dat je de webinar wilt beëindigen?",
     "Are you sure you want to end the webinar?"},
    {"pb.standby", "STANDBY", "STANDBY"},
    {"pb.live", "LIVE", "LIVE"},
    {"pb.start_prefix", "Start: ", "Start: "},
    {"pb.go_help", "Volgende cue starten (Spatiebalk)", "Trigger next cue (Spacebar)"},
    {"pb.stop_help", "Stop huidige cue (Esc)", "Stop current cue (Esc)"},
    {"pb.verify_help", "Controleer of alle media op de servers staat",
     "Check that all media is on the servers"},
    {"pb.sync_help", "Kopieer ontbrekende media naar de servers", "Copy missing media to the servers"},
    {"pb.stream_deck_help", "Stream Deck instellingen", "Stream Deck settings"},
    {"pb.cloud_help", "Cloud dashboard instellingen", "Cloud dashboard settings"},
    {"pb.reset_help", "Reset afspelen naar de eerste cue", "Reset playback to the first cue"},

    {"tab.show", "Show Overzicht", "Show Overview"},
    {"tab.looping", "Looping", "Looping"},
    {"tab.channel", "Channel Control", "Channel Control"},

    {"cue.empty_title", "Nog geen cues", "No cues yet"},
    {"cue.empty_sub", "Voeg een cue toe met Ctrl+Shift+N of via het rechtermuismenu",
     "Add a cue with Ctrl+Shift+N or from the context menu"},
    {"cue.new", "Nieuwe Cue", "New Cue"},
    {"cue.new_above", "Nieuwe Cue Erboven", "New Cue Above"},
    {"cue.new_below", "Nieuwe Cue Eronder", "New Cue Below"},
    {"cue.edit", "Bewerk Cue", "Edit Cue"},
    {"cue.trigger", "Start Cue", "Trigger Cue"},
    {"cue.verify_media", "Controleer Media", "Verify Media"},
    {"cue.move_up", "Verplaats Omhoog", "Move Up"},
    {"cue.move_down", "Verplaats Omlaag", "Move Down"},
    {"cue.group_with_next", "Groepeer met Volgende", "Group with Next"},
    {"cue.add_to_group_above", "Voeg toe aan Groep Erboven", "Add to Group Above"},
    {"cue.remove_from_group", "Verwijder uit groep (%d cues)", "Remove from group (%d cues)"},
    {"cue.duplicate", "Dupliceer", "Duplicate"},
    {"cue.delete", "Verwijder", "Delete"},
    {"cue.group_header", "%d cues tegelijk", "%d cues simultaneously"},
    {"cue.group_rename_hint", "Dubbelklik om de groep te hernoemen", "Double-click to rename the group"},
    {"cue.group_name_placeholder", "Groepsnaam", "Group name"},
    {"cue.group_name_alert_title", "Nieuwe Groep", "New Group"},
    {"cue.group_name_alert_msg", "Geef de groep een naam. De %d geselecteerde cues worden tegelijk gestart.",
     "Give the group a name. The %d selected cues will start simultaneously."},
    {"cue.group_make", "Maak Groep van %d cues", "Group %d cues"},
    {"cue.deselect", "Deselecteer", "Deselect"},
    {"cue.delete_multi", "Verwijder %d cues", "Delete %d cues"},
    {"cue.make_group_btn", "Maak Groep", "Make Group"},

    {"show.name_placeholder", "Naam van de show", "Show name"},
    {"show.start_label", "Start", "Start"},
    {"show.duration_label", "Duur", "Duration"},
    {"show.cue_count", "%d cues", "%d cues"},

    {"schedule.title", "Geplande Start", "Scheduled Start"},
    {"schedule.set", "Instellen", "Set"},
    {"schedule.clear", "Wissen", "Clear"},
    {"schedule.help", "De eerste cue start automatisch op het ingestelde tijdstip.",
     "The first cue starts automatically at the set time."},

    {"cloud.title", "Cloud Dashboard", "Cloud Dashboard"},
    {"cloud.push_now", "Nu Pushen", "Push Now"},
    {"cloud.url_placeholder", "https://example.com/lumastage", "https://example.com/lumastage"},
    {"cloud.enabled", "Ingeschakeld", "Enabled"},
    {"cloud.last_push", "Laatst gepusht: ", "Last pushed: "},
    {"cloud.never", "Nooit", "Never"},

    {"settings.title", "Server Settings", "Server Settings"},
    {"settings.add_device", "Device Toevoegen", "Add Device"},
    {"settings.remove_device", "Device Verwijderen", "Remove Device"},
    {"settings.done", "Klaar", "Done"},
    {"settings.language", "Taal / Language", "Language / Taal"},
    {"settings.device_name", "Naam", "Name"},
    {"settings.type", "Type", "Type"},
    {"settings.conn_type", "Verbinding", "Connection"},
    {"settings.host", "Host / IP", "Host / IP"},
    {"settings.port", "Poort", "Port"},
    {"settings.active", "Actief", "Active"},
    {"settings.network_iface", "Netwerkinterface", "Network Interface"},
    {"settings.iface_auto", "Automatisch (alle interfaces)", "Automatic (all interfaces)"},
    {"settings.local", "Lokaal", "Local"},
    {"settings.connected", "Connected", "Connected"},
    {"settings.disconnected", "Disconnected", "Disconnected"},
    {"settings.remove_help", "Verwijder dit device", "Remove this device"},
    {"settings.extern_screen", "Extern Scherm", "External Screen"},
    {"settings.no_screens", "Geen externe schermen gevonden", "No external screens found"},
    {"settings.audio_output", "Audio-uitgang", "Audio Output"},
    {"settings.scaling", "Schaling", "Scaling"},
    {"settings.refresh_ifaces", "Interfaces Vernieuwen", "Refresh Interfaces"},
    {"settings.reconnect", "Opnieuw Verbinden", "Reconnect"},
    {"settings.smb_share", "SMB Share", "SMB Share"},
    {"settings.smb_user", "Gebruikersnaam", "Username"},
    {"settings.smb_password", "Wachtwoord", "Password"},
    {"settings.smb_subdir", "Submap voor media", "Media subfolder"},
    {"settings.add_device_btn", "+ Device Toevoegen", "+ Add Device"},
    {"settings.atem_autodetect", "ATEM Automatisch Zoeken", "Auto-detect ATEM"},
    {"settings.atem_searching", "Zoeken...", "Searching..."},
    {"settings.atem_found", "%d gevonden", "%d found"},
    {"settings.atem_use", "Gebruik", "Use"},

    {"sd.title", "Stream Deck", "Stream Deck"},
    {"sd.not_connected", "Niet verbonden", "Not connected"},
    {"sd.connected", "Verbonden", "Connected"},
    {"sd.no_permission", "Geen toegang", "No access"},
    {"sd.active", "Actief", "Active"},
    {"sd.permission_title", "Toegang tot Stream Deck nodig", "Stream Deck access required"},
    {"sd.permission_desc",
     "Lumastage heeft USB-toegang tot de Stream Deck nodig. Geef toegang in de systeeminstellingen en "
     "probeer "
     "het opnieuw.",
     "Lumastage needs USB access to the Stream Deck. Grant access in the system settings and try again."},
    {"sd.open_settings", "Open Systeeminstellingen", "Open System Settings"},
    {"sd.retry", "Opnieuw Proberen", "Retry"},
    {"sd.disabled_hint", "Zet de Stream Deck aan om de knoppen te gebruiken",
     "Turn on the Stream Deck to use its keys"},
    {"sd.disconnected_hint", "Sluit een Stream Deck aan via USB", "Connect a Stream Deck over USB"},
    {"sd.supported_models", "Ondersteund: Original, Mk.2, Mini, XL, Plus",
     "Supported: Original, Mk.2, Mini, XL, Plus"},
    {"sd.button_mappings", "Knoptoewijzingen", "Button Mappings"},
    {"sd.reset", "Standaard Herstellen", "Reset to Default"},
    {"sd.no_action", "Geen actie", "No action"},
    {"sd.go", "GO (Volgende Cue)", "GO (Next Cue)"},
    {"sd.stop", "Stop", "Stop"},
    {"sd.reset_playback", "Reset Afspelen", "Reset Playback"},
    {"sd.select_cue", "Selecteer Cue", "Select Cue"},
    {"sd.play_media", "Speel Media", "Play Media"},
    {"sd.stop_media", "Stop Media", "Stop Media"},
    {"sd.cue_label", "Cue %d: %@", "Cue %d: %@"},

    {"onboarding.skip", "Overslaan", "Skip"},
    {"onboarding.next", "Volgende", "Next"},
    {"onboarding.done", "Klaar", "Done"},
    {"onboarding.back", "Terug", "Back"},
    {"onboarding.open_settings", "Open Server Settings", "Open Server Settings"},

    {"lang.choose_title", "Kies je taal", "Choose your language"},
    {"lang.choose_sub", "Je kunt dit later wijzigen in Server Settings.",
     "You can change this later in Server Settings."},
    {"lang.continue", "Doorgaan", "Continue"},

    {"ob.step1.title", "Welkom bij Lumastage", "Welcome to Lumastage"},
    {"ob.step1.body",
     "Lumastage is je cue manager voor live uitzendingen: video, graphics en timers vanuit één cuelijst.\n\n"
     "• Bereid je show voor als een lijst cues\n"
     "• Start elke cue met **GO** en stop met **Stop**\n"
     "• Lumastage stuurt je playout servers, switchers, routers en prompter aan",
     "Lumastage is your cue manager for live broadcasts: video, graphics and timers from one cue list.\n\n"
     "• Prepare your show as a list of cues\n"
     "• Start each cue with **GO** and stop it with **Stop**\n"
     "• Lumastage drives your playout servers, switchers, routers and prompter"},
    {"ob.step2.title", "Devices instellen", "Setting up devices"},
    {"ob.step2.body",
     "Voeg je devices toe in **Server Settings** (Ctrl+,):\n\n"
     "• **CasparCG**: via TCP of WebSocket, standaardpoort 5250\n"
     "• **Lokale Output**: een HDMI- of DisplayPort-scherm met een gekozen audio-uitgang\n"
     "• **ATEM**: vul het IP-adres in of zoek automatisch\n\n"
     "Klik daarna op **Opnieuw Verbinden**.",
     "Add your devices in **Server Settings** (Ctrl+,):\n\n"
     "• **CasparCG**: over TCP or WebSocket, default port 5250\n"
     "• **Local Output**: an HDMI or DisplayPort screen with a chosen audio output\n"
     "• **ATEM**: enter its IP address or let Lumastage find it\n\n"
     "Then click **Reconnect**."},
    {"ob.step2.tip", "Tip: Server Settings open je altijd met Ctrl+,",
     "Tip: open Server Settings at any time with Ctrl+,"},
    {"ob.step3.title", "Cues aanmaken", "Creating cues"},
    {"ob.step3.body",
     "Er zijn vier soorten cues:\n\n"
     "• **Instart**: speelt een videoclip af\n"
     "• **Spreektijd**: een spreekslot met richttijd; lower thirds start je met de hand\n"
     "• **Countdown**: een aftelklok met optionele achtergrondvideo en tekst\n"
     "• **Playlist**: clips die na elkaar spelen\n\n"
     "Maak een nieuwe cue met **Ctrl+Shift+N** of via het rechtermuismenu van de lijst.",
     "There are four cue types:\n\n"
     "• **Instart**: plays a video clip\n"
     "• **Spreektijd**: a speaking slot with a guideline duration; start lower thirds by hand\n"
     "• **Countdown**: a countdown timer with optional background video and message\n"
     "• **Playlist**: clips that play back to back\n\n"
     "Create a new cue with **Ctrl+Shift+N** or from the list's context menu."},
    {"ob.step3.tip", "Tip: sleep een videobestand op een cue om naam en duur automatisch in te vullen.",
     "Tip: drop a video file on a cue to fill in its name and duration automatically."},
    {"ob.step4.title", "Show uitvoeren", "Running the show"},
    {"ob.step4.body",
     "Tijdens de show:\n\n"
     "• **Spatiebalk**: GO, de volgende cue starten\n"
     "• **Esc**: de huidige cue stoppen\n"
     "• **Alt+pijltjestoetsen**: cues verplaatsen\n"
     "• De timer onderin houdt de tijd van de lopende cue bij\n"
     "• Met **auto-advance** start de volgende cue vanzelf",
     "During the show:\n\n"
     "• **Spacebar**: GO, start the next cue\n"
     "• **Esc**: stop the current cue\n"
     "• **Alt+arrow keys**: move cues\n"
     "• The timer at the bottom keeps the time of the running cue\n"
     "• With **auto-advance** the next cue starts by itself"},
    {"ob.step4.tip", "Tip: open het timervenster met Ctrl+Shift+T.",
     "Tip: open the timer window with Ctrl+Shift+T."},
    {"ob.step5.title", "Lokale Output (HDMI)", "Local Output (HDMI)"},
    {"ob.step5.body",
     "Speel video af op een extern scherm, zonder playout server:\n\n"
     "• Kies het **scherm** (HDMI of DisplayPort)\n"
     "• Kies de **audio-uitgang**\n"
     "• Kies de **schaling** van het beeld\n\n"
     "De output opent schermvullend op het gekozen scherm.",
     "Play video on an external screen, without a playout server:\n\n"
     "• Choose the **screen** (HDMI or DisplayPort)\n"
     "• Choose the **audio output**\n"
     "• Choose the **scaling** of the picture\n\n"
     "The output opens full screen on the chosen screen."},
    {"ob.step5.tip", "Tip: voeg Lokale Output toe als device in Server Settings.",
     "Tip: add Local Output as a device in Server Settings."},
    {"ob.step6.title", "Media Sync naar CasparCG", "Media Sync to CasparCG"},
    {"ob.step6.body",
     "Kopieer je media naar de CasparCG-machines via een SMB share:\n\n"
     "• Vul per device de **share**, **gebruikersnaam** en **wachtwoord** in; het wachtwoord wordt "
     "bewaard in de sleutelbos\n"
     "• Kies eventueel een **submap** voor je media\n"
     "• Nieuw gekoppelde bestanden worden automatisch gekopieerd",
     "Copy your media to the CasparCG machines over an SMB share:\n\n"
     "• Enter the **share**, **username** and **password** for each device; the password is kept in "
     "the keychain\n"
     "• Optionally choose a **subfolder** for your media\n"
     "• Newly linked files are copied automatically"},
    {"ob.step6.tip", "Tip: met Sync Media kopieer je alle ontbrekende bestanden in één keer.",
     "Tip: Sync Media copies all missing files in one go."},
    {"ob.step7.title", "Klaar om te starten", "Ready to start"},
    {"ob.step7.body",
     "Je bent klaar voor je eerste show.\n\n"
     "• Alle sneltoetsen en de HTTP-interface vind je in **Lumastage Help**\n"
     "• Deze rondleiding open je opnieuw via **Help > Rondleiding...**",
     "You're ready for your first show.\n\n"
     "• All shortcuts and the HTTP interface are in **Lumastage Help**\n"
     "• Open this tour again from **Help > Tour...**"},
    {"ob.back", "Terug", "Back"},
    {"ob.next", "Volgende", "Next"},
    {"ob.done", "Aan de slag", "Get started"},
};

static_assert(std::size(localizationRows) == 174);

LocalizationTable buildLocalizationTable(const char *LocalizationRow::*column)
{
    LocalizationTable table;
    table.reserve(std::size(localizationRows));
    for (const LocalizationRow &row : localizationRows)
        table.insert(QString::fromUtf8(row.key), QString::fromUtf8(row.*column));
    return table;
}

} // namespace

// Function-local statics: built on first use, safe against concurrent first use.
const LocalizationTable &AppLanguage::dutchTable()
{
    static const LocalizationTable table = buildLocalizationTable(&LocalizationRow::dutch);
    return table;
}

const LocalizationTable &AppLanguage::englishTable()
{
    static const LocalizationTable table = buildLocalizationTable(&LocalizationRow::english);
    return table;
}
