// The Dutch and English interface texts, one row per key.
#include "AppLanguage.h"

#include <iterator>

namespace {

// One row holds a key and its two texts as UTF-8 C strings in the constant array; nothing becomes
// a QString until a table is built. Both tables are built from the same rows, so every key in the
// Dutch table is also in the English one. The Dutch fallback in localizedFrom therefore finds
// nothing the English table lacks, and a key found in neither table comes back as the key string
// itself.
struct LocalizationRow {
    // Matched exactly and case-sensitively by QHash. Keys must be unique across the whole array,
    // since insert replaces an existing entry: a repeated key keeps only the texts of its last row
    // in both tables. A key spelled differently here and at a call site raises no error anywhere;
    // localized returns the key string, and that string is shown in the interface.
    const char *key;
    // Also the text localizedFrom falls back to when the current table lacks a key. The
    // placeholders %d (integer) and %@ (text) are filled in order by formatLocalized, so both
    // texts of a row need the same placeholders in the same order. For example
    // "settings.atem_unavailable" with the single argument "timeout" gives "Zoeken kan niet:
    // timeout" in Dutch and "Cannot search: timeout" in English.
    const char *dutch;
    // The ** markers, the bullets and the \n\n paragraph breaks in the long tour rows are stored
    // exactly as written; buildLocalizationTable copies them unchanged, and displaying them is
    // left to whoever shows the text.
    const char *english;
};

// Keys are grouped by screen; the Dutch menu titles stay English where the operators know them that way.
constexpr LocalizationRow localizationRows[] = {
    {"welcome.new_project", "Nieuw Project", "New Project"},
    {"welcome.new_project_sub", "Start met een lege cuelijst", "Start with an empty cue list"},
    {"welcome.open_project", "Open Project...", "Open Project..."},
    {"welcome.open_project_sub", "Importeer een .brevantor bestand", "Import a .brevantor file"},
    {"welcome.restore_autosave", "Herstel Autosave", "Restore Autosave"},
    {"welcome.restore_sub_default", "Laatst opgeslagen sessie herstellen", "Restore last saved session"},
    {"welcome.restore_sub_prefix", "Laatst opgeslagen: ", "Last saved: "},
    {"welcome.recent_projects", "Recente Projecten", "Recent Projects"},
    {"welcome.no_recent", "Geen recente projecten", "No recent projects"},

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

    {"pb.verify", "Controleer", "Verify"},
    {"pb.sync_media", "Sync Media", "Sync Media"},
    {"pb.end_webinar", "End Webinar", "End Webinar"},
    {"pb.end_webinar_confirm",
     "Weet je zeker dat je de webinar wilt beëindigen? De totale duur wordt getoond in het timer venster.",
     "Are you sure you want to end the webinar? The total duration will be shown in the timer window."},
    {"pb.standby", "STANDBY", "STANDBY"},
    {"pb.live", "LIVE", "LIVE"},
    {"pb.start_prefix", "Start: ", "Start: "},
    {"pb.go_help", "Volgende cue starten (Spatiebalk)", "Trigger next cue (Spacebar)"},
    {"pb.stop_help", "Stop huidige cue (Esc)", "Stop current cue (Esc)"},
    {"pb.verify_help", "Controleer of alle media op de servers staat",
     "Check that all media is on the servers"},
    {"pb.sync_help", "Kopieer ontbrekende media naar de servers", "Copy missing media to the servers"},
    {"pb.stream_deck_help", "Stream Deck instellingen", "Stream Deck settings"},
    {"pb.cloud_help", "Cloud Dashboard instellingen", "Cloud Dashboard settings"},
    {"pb.reset_help", "Reset afspelen naar de eerste cue", "Reset playback to the first cue"},

    {"tab.show", "Show Overzicht", "Show Overview"},
    {"tab.looping", "Looping", "Looping"},
    {"tab.channel", "Channel Control", "Channel Control"},

    {"cue.empty_title", "Nog geen cues", "No cues yet"},
    {"cue.empty_sub", "Voeg een cue toe met Ctrl+Shift+N of via rechtsklikken in de lijst",
     "Add a cue with Ctrl+Shift+N or by right-clicking in the list"},
    {"cue.new", "Nieuwe Cue", "New Cue"},
    {"cue.new_above", "Nieuwe Cue Hierboven", "New Cue Above"},
    {"cue.new_below", "Nieuwe Cue Hieronder", "New Cue Below"},
    {"cue.edit", "Edit", "Edit"},
    {"cue.trigger", "Trigger This Cue", "Trigger This Cue"},
    {"cue.verify_media", "Controleer Media", "Verify Media"},
    {"cue.move_up", "Omhoog", "Move Up"},
    {"cue.move_down", "Omlaag", "Move Down"},
    {"cue.group_with_next", "Groepeer met volgende cue", "Group with next cue"},
    {"cue.add_to_group_above", "Voeg toe aan groep hierboven", "Add to group above"},
    {"cue.remove_from_group", "Verwijder uit groep (%d cues)", "Remove from group (%d cues)"},
    {"cue.duplicate", "Duplicate", "Duplicate"},
    {"cue.delete", "Delete", "Delete"},
    {"cue.group_header", "%d cues tegelijk", "%d cues simultaneously"},
    {"cue.group_rename_hint", "dubbelklik om te hernoemen", "double-click to rename"},
    {"cue.group_name_placeholder", "Bijv. Opening, Presentatie...", "e.g. Opening, Presentation..."},
    {"cue.group_name_alert_title", "Groepnaam", "Group name"},
    {"cue.group_name_alert_msg", "Geef de groep een naam. De %d geselecteerde cues worden tegelijk gestart.",
     "Give the group a name. The %d selected cues will start simultaneously."},
    {"cue.group_make", "Maak Groep van %d cues", "Group %d cues"},
    {"cue.deselect", "Deselecteer alles", "Deselect all"},
    {"cue.delete_multi", "Verwijder %d cues", "Delete %d cues"},
    {"cue.make_group_btn", "Maak Groep", "Create Group"},
    {"cue.paste_too_long", "Niet geplakt: de tekst zou langer worden dan 1.048.576 tekens.",
     "Not pasted: the text would be longer than 1,048,576 characters."},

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
    {"settings.add_device", "Device toevoegen", "Add device"},
    {"settings.remove_device", "Verwijder device", "Remove device"},
    {"settings.done", "Klaar", "Done"},
    {"settings.language", "Taal / Language", "Language / Taal"},
    {"settings.device_name", "Device naam", "Device name"},
    {"settings.type", "Type", "Type"},
    {"settings.conn_type", "Connection Type", "Connection Type"},
    {"settings.host", "Host", "Host"},
    {"settings.port", "Port", "Port"},
    {"settings.active", "Actief", "Active"},
    {"settings.network_iface", "Netwerk Interface", "Network Interface"},
    {"settings.iface_auto", "Automatisch (alle interfaces)", "Automatic (all interfaces)"},
    {"settings.local", "Lokaal", "Local"},
    {"settings.connected", "Connected", "Connected"},
    {"settings.disconnected", "Disconnected", "Disconnected"},
    {"settings.remove_help", "Verwijder device", "Remove device"},
    {"settings.extern_screen", "Extern Scherm", "External Screen"},
    {"settings.no_screens", "Geen externe schermen gevonden", "No external screens found"},
    {"settings.audio_output", "Audio Output", "Audio Output"},
    {"settings.scaling", "Schaling", "Scaling"},
    {"settings.refresh_ifaces", "Refresh Interfaces", "Refresh Interfaces"},
    {"settings.reconnect", "Reconnect", "Reconnect"},
    {"settings.smb_share", "SMB Share", "SMB Share"},
    {"settings.smb_user", "Gebruikersnaam", "Username"},
    {"settings.smb_password", "Wachtwoord", "Password"},
    {"settings.smb_subdir", "Media submap", "Media subdirectory"},
    {"settings.add_device_btn", "Device toevoegen", "Add device"},
    {"settings.atem_autodetect", "Auto-detect ATEM", "Auto-detect ATEM"},
    {"settings.atem_searching", "Zoeken...", "Searching..."},
    {"settings.atem_found", "%d gevonden", "%d found"},
    {"settings.atem_use", "Gebruik", "Use"},
    {"settings.atem_unavailable", "Zoeken kan niet: %@", "Cannot search: %@"},
    {"settings.smb_share_invalid", "Ongeldig SMB pad: niet opgeslagen. Schrijf het als smb://server/share.",
     "Invalid SMB path: not saved. Write it as smb://server/share."},

    {"sd.title", "Stream Deck", "Stream Deck"},
    {"sd.not_connected", "Niet verbonden", "Not connected"},
    {"sd.connected", "Verbonden", "Connected"},
    {"sd.no_permission", "Geen toestemming", "No permission"},
    {"sd.active", "Actief", "Active"},
    {"sd.permission_title", "Toestemming vereist", "Permission required"},
    {"sd.permission_desc",
     "Lumastage heeft toegang tot de \"hidraw\"-node van het apparaat nodig om de Stream Deck aan te sturen. "
     "Installeer de meegeleverde udev-regel en sluit de Stream Deck daarna opnieuw aan.",
     "Lumastage needs access to the device's \"hidraw\" node to control the Stream Deck. Install the bundled "
     "udev rule and reconnect the Stream Deck afterwards."},
    {"sd.open_settings", "Open Instellingen", "Open Settings"},
    {"sd.retry", "Opnieuw proberen", "Retry"},
    {"sd.disabled_hint", "Zet de schakelaar aan om de Stream Deck te activeren",
     "Turn on the switch to activate the Stream Deck"},
    {"sd.disconnected_hint", "Sluit een Elgato Stream Deck aan via USB",
     "Connect an Elgato Stream Deck via USB"},
    {"sd.supported_models", "Ondersteund: Original, Mk.2, Mini, XL, Plus",
     "Supported: Original, Mk.2, Mini, XL, Plus"},
    {"sd.button_mappings", "Button Mappings", "Button Mappings"},
    {"sd.reset", "Reset", "Reset"},
    {"sd.no_action", "Geen actie", "No action"},
    {"sd.go", "GO (Volgende Cue)", "GO (Next Cue)"},
    {"sd.stop", "STOP", "STOP"},
    {"sd.reset_playback", "Reset Playback", "Reset Playback"},
    {"sd.select_cue", "Selecteer Cue...", "Select Cue..."},
    {"sd.play_media", "Play Media Item...", "Play Media Item..."},
    {"sd.stop_media", "Stop Media Item...", "Stop Media Item..."},
    {"sd.cue_label", "Cue %d: %@", "Cue %d: %@"},

    {"onboarding.skip", "Overslaan", "Skip"},
    {"onboarding.next", "Volgende", "Next"},
    {"onboarding.done", "Klaar", "Done"},
    {"onboarding.back", "Vorige", "Previous"},
    {"onboarding.open_settings", "Open Server Settings", "Open Server Settings"},

    {"lang.choose_title", "Kies je taal", "Choose your language"},
    {"lang.choose_sub", "Je kunt dit later wijzigen in Server Settings.",
     "You can change this later in Server Settings."},
    {"lang.continue", "Doorgaan", "Continue"},

    {"ob.step1.title", "Welkom bij Lumastage", "Welcome to Lumastage"},
    {"ob.step1.body",
     "Lumastage is een broadcast cue-manager waarmee je video, graphics en timers aanstuurt vanuit één "
     "overzicht. Deze korte rondleiding laat de belangrijkste onderdelen zien.",
     "Lumastage is a broadcast cue manager for controlling video, graphics and timers from one overview. "
     "This short tour shows the most important parts."},
    {"ob.step2.title", "Devices instellen", "Setting up devices"},
    {"ob.step2.body",
     "Ga naar Ctrl+, (Server Settings) om je apparaten toe te voegen:\n\n"
     "• **CasparCG** — verbind via TCP of WebSocket. Vul het IP-adres en de poort in (standaard 5250).\n"
     "• **Lokale Output** — gebruik een aangesloten HDMI/DisplayPort scherm direct als uitgang zonder "
     "CasparCG. Kies welk scherm en welk audio-apparaat.\n"
     "• **ATEM** — koppel een Blackmagic ATEM switcher voor macro's en scene-switching.\n\n"
     "Druk op **Reconnect** na het opslaan.",
     "Go to Ctrl+, (Server Settings) to add your devices:\n\n"
     "• **CasparCG** — connect via TCP or WebSocket. Enter the IP address and port (default 5250).\n"
     "• **Local Output** — use a connected HDMI/DisplayPort screen directly as output without CasparCG. "
     "Choose which screen and audio device.\n"
     "• **ATEM** — connect a Blackmagic ATEM switcher for macros and scene switching.\n\n"
     "Press **Reconnect** after saving."},
    {"ob.step2.tip",
     "Tip: elk device heeft een eigen kleur in de cuelijst zodat je in één oogopslag ziet wat waar naartoe "
     "gaat.",
     "Tip: each device has its own color in the cue list so you can see at a glance what goes where."},
    {"ob.step3.title", "Cues aanmaken", "Creating cues"},
    {"ob.step3.body",
     "Voeg cues toe met **Ctrl+Shift+N** of via rechtsklikken in de lijst. Elk cue heeft een type:\n\n"
     "• **Instart** — speelt een videobestand af op CasparCG of lokale output.\n"
     "• **Spreektijd** — richtlijn voor sprekers, met lower thirds als sub-items.\n"
     "• **Countdown** — telt af op het CasparCG countdown-template.\n"
     "• **Playlist** — speelt meerdere clips achter elkaar af.\n\n"
     "Klik op een cue om hem te openen en alle details in te vullen.",
     "Add cues with **Ctrl+Shift+N** or by right-clicking in the list. Each cue has a type:\n\n"
     "• **Instart** — plays a video file on CasparCG or local output.\n"
     "• **Speaking time** — guideline for speakers, with lower thirds as sub-items.\n"
     "• **Countdown** — counts down on the CasparCG countdown template.\n"
     "• **Playlist** — plays multiple clips one after another.\n\n"
     "Click a cue to open it and fill in all details."},
    {"ob.step3.tip",
     "Tip: sleep een videobestand vanuit de bestandsbeheerder direct op een cue om de naam en duur "
     "automatisch in te vullen.",
     "Tip: drag a video file from the file manager directly onto a cue to automatically fill in the name and "
     "duration."},
    {"ob.step4.title", "Show uitvoeren", "Running the show"},
    {"ob.step4.body",
     "Druk op **Spatiebalk** om de volgende cue te starten (GO). De actieve cue wordt groen gemarkeerd en de "
     "timer telt af.\n\n"
     "• **Escape** — stop de huidige cue.\n"
     "• **Alt+↑ / Alt+↓** — verplaats cues in de lijst.\n"
     "• De **timer onderaan** toont de resterende tijd van de actieve cue.\n"
     "• Met **Auto-advance** gaat een cue automatisch over naar de volgende.",
     "Press **Spacebar** to start the next cue (GO). The active cue is highlighted in green and the timer "
     "counts down.\n\n"
     "• **Escape** — stop the current cue.\n"
     "• **Alt+↑ / Alt+↓** — move cues in the list.\n"
     "• The **timer at the bottom** shows the remaining time of the active cue.\n"
     "• With **Auto-advance** a cue automatically moves to the next."},
    {"ob.step4.tip", "Tip: open het Timer-venster via Ctrl+Shift+T voor een grote klok op een apart scherm.",
     "Tip: open the Timer window via Ctrl+Shift+T for a large clock on a separate screen."},
    {"ob.step5.title", "Lokale Output (HDMI)", "Local Output (HDMI)"},
    {"ob.step5.body",
     "Wil je video afspelen zonder CasparCG? Voeg een **Lokale Output** device toe in de instellingen.\n\n"
     "Kies:\n"
     "• **Extern scherm** — welke monitor/HDMI-poort als uitgang.\n"
     "• **Audio Output** — interne speakers, HDMI embedded audio, of een aparte interface.\n"
     "• **Schaling** — Aspect Fit, Fill of Stretch.\n\n"
     "Het uitgangsvenster verschijnt automatisch zodra je een cue afspeelt.",
     "Want to play video without CasparCG? Add a **Local Output** device in settings.\n\n"
     "Choose:\n"
     "• **External screen** — which monitor/HDMI port as output.\n"
     "• **Audio Output** — internal speakers, HDMI embedded audio, or a separate interface.\n"
     "• **Scaling** — Aspect Fit, Fill or Stretch.\n\n"
     "The output window appears automatically when you play a cue."},
    {"ob.step5.tip", "Tip: het uitgangsvenster steelt nooit de focus van het hoofdvenster.",
     "Tip: the output window never steals focus from the main window."},
    {"ob.step6.title", "Media Sync naar CasparCG", "Media Sync to CasparCG"},
    {"ob.step6.body",
     "Werkt je CasparCG op een Windows machine in het netwerk? Configureer een **SMB share** per device in "
     "de instellingen.\n\n"
     "Vul in:\n"
     "• **SMB Share** — bijv. smb://10.0.0.10/media\n"
     "• **Gebruikersnaam & wachtwoord** — veilig opgeslagen in de sleutelbos van het systeem.\n"
     "• **Media submap** — de map waar CasparCG zijn bestanden verwacht.\n\n"
     "De paarse **Sync Media** knop in de werkbalk controleert welke bestanden ontbreken en kopieert ze "
     "automatisch.",
     "Is your CasparCG running on a Windows machine on the network? Configure an **SMB share** per device in "
     "settings.\n\n"
     "Fill in:\n"
     "• **SMB Share** — e.g. smb://10.0.0.10/media\n"
     "• **Username & password** — securely stored in the system keyring.\n"
     "• **Media subdirectory** — the folder where CasparCG expects its files.\n\n"
     "The purple **Sync Media** button in the toolbar checks which files are missing and copies them "
     "automatically."},
    {"ob.step6.tip", "Tip: bestanden worden ook automatisch gekopieerd zodra je ze aan een cue koppelt.",
     "Tip: files are also automatically copied when you link them to a cue."},
    {"ob.step7.title", "Klaar om te starten", "Ready to start"},
    {"ob.step7.body",
     "Dat zijn de belangrijkste onderdelen. Verdere documentatie vind je in:\n\n"
     "• **Help → Sneltoetsen & API** — alle toetscombinaties en HTTP-API endpoints.\n"
     "• **Help → Rondleiding** — deze tour opnieuw bekijken.\n"
     "• **Ctrl+,** — apparaatinstellingen aanpassen.\n\n"
     "Succes met je productie!",
     "Those are the most important parts. Further documentation can be found in:\n\n"
     "• **Help → Shortcuts & API** — all key combinations and HTTP API endpoints.\n"
     "• **Help → Tour** — view this tour again.\n"
     "• **Ctrl+,** — adjust device settings.\n\n"
     "Good luck with your production!"},
    {"ob.back", "Vorige", "Previous"},
    {"ob.next", "Volgende", "Next"},
    {"ob.done", "Aan de slag", "Get started"},
};

// Pins the row count, so adding or removing a row without updating this number stops the build. It
// counts rows, not distinct keys, so a repeated key still passes.
static_assert(std::size(localizationRows) == 177);

// Builds one language's table from every row. column is a pointer to a member of LocalizationRow,
// so one loop serves both languages: &LocalizationRow::dutch takes the Dutch texts and
// &LocalizationRow::english the English ones, each stored under the row's key.
LocalizationTable buildLocalizationTable(const char *LocalizationRow::*column)
{
    // Returned by value to a function-local static, so each language's table is built once and
    // then only read.
    LocalizationTable table;
    // Room for all rows is reserved up front, so the 177 inserts do not rehash; with a repeated
    // key the table ends up holding fewer entries than reserved.
    table.reserve(std::size(localizationRows));
    // Rows are inserted in array order, so for a repeated key the later row wins.
    // QString::fromUtf8 is needed because several texts contain non-ASCII characters such as ë, é,
    // the bullet, the arrows and the long dash, which would not survive a single-byte reading.
    for (const LocalizationRow &row : localizationRows)
        table.insert(QString::fromUtf8(row.key), QString::fromUtf8(row.*column));
    return table;
}

} // namespace

// Function-local statics: built on first use, safe against concurrent first use.
const LocalizationTable &AppLanguage::dutchTable()
{
    // Used as the current table while Dutch is chosen and, in every call to localized, as the
    // fallback argument as well. It is therefore built on the first lookup in either language, and
    // the returned reference stays valid until the program ends.
    static const LocalizationTable table = buildLocalizationTable(&LocalizationRow::dutch);
    return table;
}

const LocalizationTable &AppLanguage::englishTable()
{
    // localized calls this only while English is the current language. A program that keeps Dutch
    // never builds this table through localized.
    static const LocalizationTable table = buildLocalizationTable(&LocalizationRow::english);
    return table;
}
