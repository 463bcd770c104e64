// The server browser: the servers of the local network, those the masters know, and the favourites; each pinged, in
// an order of the player's choice, with the chosen one's players, and joined with a key.
#include "abi/keys.h"
#include "abi/services.h"
#include "runtime/module.h"
#include "ui/menus.h"

namespace {

using enum uiSyscall_t;

struct tab_t {
    const char* label;
    lanSource_t source;
    const char* empty;  // shown for a list without servers
};

constexpr tab_t TABS[] = {
    {"Local network", LANSRC_LOCAL, "No servers found: R looks again"},
    {"Internet", LANSRC_GLOBAL, "No servers: R asks the masters"},
    {"Favourites", LANSRC_FAVORITES, "No favourites: F keeps a listed server, A adds one by its address"}};
constexpr int TAB_COUNT = sizeof TABS / sizeof TABS[0];

struct sortKey_t {
    const char* name;
    serverSortKey_t key;
};

// The nearest first, until the player asks for another order.
constexpr sortKey_t SORT_KEYS[] = {{"ping", SERVER_BY_PING},
                                   {"name", SERVER_BY_HOST},
                                   {"map", SERVER_BY_MAP},
                                   {"players", SERVER_BY_CLIENTS},
                                   {"game type", SERVER_BY_GAME_TYPE}};
constexpr int SORT_KEY_COUNT = sizeof SORT_KEYS / sizeof SORT_KEYS[0];

constexpr int MAX_LISTED = 256;
constexpr int SHOWN_SERVERS = 9;
constexpr int MAX_MASTERS = 5;
constexpr int ALL_ENTRIES = -1;
constexpr int32_t NO_ANSWER = 0;
constexpr int32_t AWAITING_MASTERS = -1;  // the count of the Internet list until the first answer

// The local network answers at once; a master may be far away.
constexpr int LAN_WAIT_MSEC = 1000;
constexpr int MASTER_WAIT_MSEC = 5000;

// A typed address is of IPv4, and has this port unless it names one.
constexpr int DEFAULT_PORT = 27960;
constexpr int MAX_TYPED = sizeof "255.255.255.255:65535" - 1;
constexpr int MAX_PINGS = 32;
constexpr int PING_WAIT_MSEC = 5000;

constexpr int INFO_SIZE = 1024;
constexpr int STATUS_SIZE = 4096;

constexpr float TABS_TOP = PAGE_TOP;
constexpr float TAB_WIDTH = 150;
constexpr float HEADER_TOP = PAGE_TOP + 28;
constexpr float DETAIL_TOP = 350;
constexpr float SMALL_HEIGHT = 11;
constexpr int DETAIL_COLUMNS = 96;

constexpr int UNSORTED = -1;

// The list shown, which the page shows again when the module is loaded anew.
constexpr const char* SHOWN_TAB = "ui_browserTab";

struct column_t {
    const char* title;
    float left;
    int columns;
    int sortKey;  // a serverSortKey_t, or UNSORTED
};

enum columnName_t { COLUMN_HOST, COLUMN_MAP, COLUMN_PLAYERS, COLUMN_PING, COLUMN_ADDRESS, COLUMN_COUNT };
constexpr column_t COLUMNS[COLUMN_COUNT] = {{"Server", -292, 26, SERVER_BY_HOST},
                                            {"Map", -102, 14, SERVER_BY_MAP},
                                            {"Players", 0, 7, SERVER_BY_CLIENTS},
                                            {"Ping", 62, 5, SERVER_BY_PING},
                                            {"Address", 112, 24, UNSORTED}};

enum refresh_t { REFRESH_NONE, REFRESH_LIST, REFRESH_PINGS };

struct {
    rows_t rows;
    int tab;
    int sorting;            // of SORT_KEYS
    int order[MAX_LISTED];  // entries of the list, in the order shown
    refresh_t refresh;
    int refreshStart;
    text_t note;  // the outcome of the last thing done
    bool isNoteTrouble;
    char status[STATUS_SIZE];
    text_t statusAddress;  // whose status is in `status`, or awaited
    bool isStatusIn;
    bool isTyping;  // an address to add to the favourites
    text_t typed;
    text_t pinged;  // the address that becomes a favourite once it answers or times out
    int pingStart;
} browser = {};

lanSource_t Source() {
    return TABS[browser.tab].source;
}

int Now() {
    return SystemCall(trap_Milliseconds);
}

struct field_t {
    const char* chars;
    int length;
};

// The next field of a text whose fields each follow a '\'; false at the end.
bool NextField(const char*& cursor, field_t& field) {
    if (*cursor != '\\') return false;
    field.chars = ++cursor;
    while (*cursor != '\0' && *cursor != '\\') ++cursor;
    field.length = static_cast<int>(cursor - field.chars);
    return true;
}

bool IsField(const field_t& field, const char* text) {
    int i = 0;
    while (i < field.length && text[i] == field.chars[i]) ++i;
    return i == field.length && text[i] == '\0';
}

// Without quotes, and without the colour marks of a server's owner.
text_t Shown(const char* chars, int length) {
    text_t shown;
    for (int i = 0; i < length; ++i) {
        if (chars[i] == '^' && i + 1 < length) {
            ++i;
        } else if (chars[i] != '"') {
            const char character[] = {chars[i], '\0'};
            shown.Add(character);
        }
    }
    return shown;
}

// The value of a key of an info string, "\key\value...".
text_t InfoValue(const char* info, const char* key) {
    field_t name, value;
    while (NextField(info, name) && NextField(info, value)) {
        if (IsField(name, key)) return Shown(value.chars, value.length);
    }
    return {};
}

// A status is "\key\value...\\score ping name\...\": the players follow the empty key.
text_t Players(const char* status) {
    field_t name, value;
    while (NextField(status, name) && name.length > 0 && NextField(status, value)) continue;

    text_t players;
    int count = 0;
    field_t player;
    while (NextField(status, player)) {
        if (player.length == 0) continue;
        int skipped = 0;
        for (int blanks = 0; skipped < player.length && blanks < 2; ++skipped) blanks += player.chars[skipped] == ' ';
        players.Add(count++ == 0 ? "Playing: " : ", ")
            .Add(Shown(player.chars + skipped, player.length - skipped).chars);
    }
    return count == 0 ? text_t{}.Add("Nobody plays") : players;
}

text_t AddressOf(int entry) {
    text_t address;
    SystemCall(trap_LAN_GetServerAddressString, Source(), entry, address.chars, sizeof address.chars);
    return address;
}

// An address goes into a command line; the client only ever writes these characters in one.
bool IsPlainAddress(const char* address) {
    for (; *address != '\0'; ++address) {
        const char c = *address;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':' ||
              c == '[' || c == ']' || c == '%'))
            return false;
    }
    return true;
}

// Servers that never answered sort below all that did, whichever way the pings go.
int Compare(int a, int b) {
    const serverSortKey_t key = SORT_KEYS[browser.sorting].key;
    if (key == SERVER_BY_PING) {
        const bool aAnswered = SystemCall(trap_LAN_GetServerPing, Source(), a) > NO_ANSWER;
        const bool bAnswered = SystemCall(trap_LAN_GetServerPing, Source(), b) > NO_ANSWER;
        if (aAnswered != bAnswered) return aAnswered ? -1 : 1;
    }
    return SystemCall(trap_LAN_CompareServers, Source(), key, false, a, b);
}

// The last order is mostly right still, so sorting it again by insertion is quick.
void Sort() {
    int* order = browser.order;
    for (int i = 1; i < browser.rows.count; ++i) {
        const int entry = order[i];
        int j = i;
        for (; j > 0 && Compare(order[j - 1], entry) > 0; --j) order[j] = order[j - 1];
        order[j] = entry;
    }
}

// Every visible entry, in the last order where it has one.
void GatherEntries() {
    const int listed = SystemCall(trap_LAN_GetServerCount, Source());
    bool isKept[MAX_LISTED] = {};
    int count = 0;
    for (int i = 0; i < browser.rows.count; ++i) {
        const int entry = browser.order[i];
        if (entry < listed && SystemCall(trap_LAN_ServerIsVisible, Source(), entry)) {
            browser.order[count++] = entry;
            isKept[entry] = true;
        }
    }
    for (int entry = 0; entry < listed && entry < MAX_LISTED; ++entry) {
        if (!isKept[entry] && SystemCall(trap_LAN_ServerIsVisible, Source(), entry)) browser.order[count++] = entry;
    }
    Menu_SetRowCount(browser.rows, count);
    Sort();
}

bool HasMaster() {
    for (int master = 1; master <= MAX_MASTERS; ++master) {
        if (Menu_Variable(text_t{}.Add("sv_master").Add(master).chars).chars[0] != '\0') return true;
    }
    return false;
}

void Note(const char* text, bool isTrouble = false) {
    browser.note = text_t{}.Add(text);
    browser.isNoteTrouble = isTrouble;
}

// Each master is asked at once, so that its count tells whether its name led anywhere. The count still awaits the
// first answer of an earlier query when that never came; this one is then taken to be asked as well.
bool AskMasters() {
    const text_t protocol = Menu_Variable("protocol");
    bool isAsked = false;
    for (int master = 1; master <= MAX_MASTERS; ++master) {
        if (Menu_Variable(text_t{}.Add("sv_master").Add(master).chars).chars[0] == '\0') continue;
        const text_t query = text_t{}.Add("globalservers ").Add(master).Add(" ").Add(protocol.chars).Add("\n");
        SystemCall(trap_Cmd_ExecuteText, EXEC_NOW, query.chars);
        isAsked = isAsked || SystemCall(trap_LAN_GetServerCount, LANSRC_GLOBAL) == AWAITING_MASTERS;
    }
    return isAsked;
}

void ForgetStatus() {
    browser.statusAddress = {};
    browser.isStatusIn = false;
}

void Refresh(refresh_t what) {
    const lanSource_t source = Source();
    Note("");
    ForgetStatus();
    if (what == REFRESH_LIST && source == LANSRC_LOCAL) Menu_Run("localservers\n");
    if (what == REFRESH_LIST && source == LANSRC_GLOBAL) {
        if (!HasMaster()) return Note("No master server is set", true);
        if (!AskMasters()) return Note("No master server's name could be resolved", true);
    }
    SystemCall(trap_LAN_ResetPings, source);
    SystemCall(trap_LAN_MarkServerVisible, source, ALL_ENTRIES, true);
    browser.refresh = what;
    browser.refreshStart = Now();
}

// Pings a batch each frame until every visible entry has its answer or its time-out.
void GoOnRefreshing() {
    if (browser.refresh == REFRESH_NONE) return;

    const int waited = Now() - browser.refreshStart;
    const bool isListAwaited =
        browser.refresh == REFRESH_LIST &&
        (Source() == LANSRC_LOCAL ? waited < LAN_WAIT_MSEC
                                  : SystemCall(trap_LAN_GetServerCount, Source()) == AWAITING_MASTERS);
    const bool isPinging = SystemCall(trap_LAN_UpdateVisiblePings, Source());
    if (isListAwaited && Source() == LANSRC_GLOBAL && waited > MASTER_WAIT_MSEC) {
        browser.refresh = REFRESH_NONE;
        Note("No answer from the masters", true);
    } else if (!isListAwaited && !isPinging) {
        browser.refresh = REFRESH_NONE;
    }
}

// Asks for the chosen server's status until it comes.
void FollowStatus() {
    if (browser.rows.count == 0) return;

    const text_t address = AddressOf(browser.order[browser.rows.chosen]);
    if (!Text_Equal(address.chars, browser.statusAddress.chars)) {
        browser.statusAddress = address;
        browser.isStatusIn = false;
    }
    if (!browser.isStatusIn)
        browser.isStatusIn = SystemCall(trap_LAN_ServerStatus, address.chars, browser.status, sizeof browser.status);
}

text_t PingText(int32_t ping) {
    if (ping > NO_ANSWER) return text_t{}.Add(ping);
    return text_t{}.Add(browser.refresh != REFRESH_NONE ? "..." : ping == NO_ANSWER ? "none" : "");
}

void DrawColumn(columnName_t column, float top, float height, const char* text, const vector4_t& color) {
    Draw_TextFrom(COLUMNS[column].left, top, height, text, COLUMNS[column].columns, color);
}

void DrawTabs() {
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        const float middle = (static_cast<float>(tab) - (TAB_COUNT - 1) / 2.0f) * TAB_WIDTH;
        if (tab == browser.tab)
            Draw_Box({middle - TAB_WIDTH / 2 + 4, TABS_TOP + ROW_TEXT_HEIGHT + 3, TAB_WIDTH - 8, 2}, COLOR_ACCENT);
        Draw_Text(middle, TABS_TOP, ROW_TEXT_HEIGHT, TABS[tab].label, tab == browser.tab ? COLOR_TEXT : COLOR_DIM);
    }
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        const bool isSorted = COLUMNS[column].sortKey == SORT_KEYS[browser.sorting].key;
        DrawColumn(static_cast<columnName_t>(column), HEADER_TOP, SMALL_HEIGHT, COLUMNS[column].title,
                   isSorted ? COLOR_ACCENT : COLOR_DIM);
    }
}

void DrawServer(int row) {
    const int entry = browser.order[row];
    char info[INFO_SIZE];
    SystemCall(trap_LAN_GetServerInfo, Source(), entry, info, sizeof info);
    const text_t address = AddressOf(entry);
    const text_t host = InfoValue(info, "hostname");
    const text_t players = InfoValue(info, "clients").Add("/").Add(InfoValue(info, "sv_maxclients").chars);
    const bool hasAnswered = SystemCall(trap_LAN_GetServerPing, Source(), entry) > NO_ANSWER;

    const float top = Menu_RowTextTop(browser.rows, row);
    const vector4_t& color = row == browser.rows.chosen ? COLOR_ACCENT : COLOR_TEXT;
    DrawColumn(COLUMN_HOST, top, ROW_TEXT_HEIGHT, host.chars[0] == '\0' ? address.chars : host.chars, color);
    DrawColumn(COLUMN_MAP, top, ROW_TEXT_HEIGHT, InfoValue(info, "mapname").chars, color);
    DrawColumn(COLUMN_PLAYERS, top, ROW_TEXT_HEIGHT, hasAnswered ? players.chars : "", color);
    DrawColumn(COLUMN_PING, top, ROW_TEXT_HEIGHT, PingText(SystemCall(trap_LAN_GetServerPing, Source(), entry)).chars,
               color);
    DrawColumn(COLUMN_ADDRESS, top, SMALL_HEIGHT, address.chars, COLOR_DIM);
}

text_t Summary() {
    if (browser.refresh == REFRESH_LIST && Source() != LANSRC_FAVORITES &&
        (Source() == LANSRC_LOCAL || SystemCall(trap_LAN_GetServerCount, Source()) == AWAITING_MASTERS))
        return text_t{}.Add(Source() == LANSRC_LOCAL ? "Looking on the local network" : "Asking the masters");
    if (browser.refresh != REFRESH_NONE)
        return text_t{}.Add("Pinging ").Add(SystemCall(trap_LAN_GetPingQueueCount)).Add(" servers");
    if (browser.note.chars[0] != '\0') return browser.note;

    text_t summary = text_t{}.Add(browser.rows.count).Add(browser.rows.count == 1 ? " server" : " servers");
    return summary.Add(" by ").Add(SORT_KEYS[browser.sorting].name);
}

// What went wrong stands out from the counts.
const vector4_t& SummaryColor() {
    return browser.refresh == REFRESH_NONE && browser.note.length > 0 && browser.isNoteTrouble ? COLOR_TROUBLE
                                                                                               : COLOR_TEXT;
}

// True when the server is a favourite now.
bool AddFavourite(const char* hostName, const char* address) {
    const int added = SystemCall(trap_LAN_AddServer, LANSRC_FAVORITES, hostName, address);
    if (added > 0) Note("Added to the favourites");
    if (added == 0) Note("A favourite already");
    if (added < 0) Note("No room for more favourites", true);
    SystemCall(trap_LAN_SaveCachedServers);
    return added >= 0;
}

void ToggleFavourite() {
    if (browser.rows.count == 0) return;
    const int entry = browser.order[browser.rows.chosen];
    const text_t address = AddressOf(entry);
    if (Source() == LANSRC_FAVORITES) {
        SystemCall(trap_LAN_RemoveServer, LANSRC_FAVORITES, address.chars);
        SystemCall(trap_LAN_SaveCachedServers);
        Note("Removed from the favourites");
    } else {
        char info[INFO_SIZE];
        SystemCall(trap_LAN_GetServerInfo, Source(), entry, info, sizeof info);
        AddFavourite(InfoValue(info, "hostname").chars, address.chars);
    }
    Menu_PlaySelect();
}

bool IsTypedAddress(const char* address) {
    int colons = 0;
    for (; *address != '\0'; ++address) {
        colons += *address == ':';
        if (!((*address >= '0' && *address <= '9') || *address == '.' || *address == ':')) return false;
    }
    return colons <= 1;
}

// The name comes with the ping's answer, which the ping command asks for.
void PingTypedAddress() {
    text_t address = browser.typed;
    bool hasPort = false;
    for (int i = 0; i < address.length; ++i) hasPort = hasPort || address.chars[i] == ':';
    if (!hasPort) address.Add(":").Add(DEFAULT_PORT);
    if (browser.typed.length == 0 || !IsTypedAddress(address.chars))
        return Note("Type an address such as 192.0.2.7:27960", true);

    // The pings of a list would free the slot before its answer is read here.
    browser.refresh = REFRESH_NONE;
    browser.pinged = address;
    browser.pingStart = Now();
    Note(text_t{}.Add("Asking ").Add(address.chars).chars);
    Menu_Run(text_t{}.Add("ping ").Add(address.chars).Add("\n").chars);
}

// Finds the typed address's ping slot once it holds an answer or a time-out. Read once more after the favourite is
// added, the slot gives the new entry its answer too.
void FollowPing() {
    if (browser.pinged.length == 0) return;
    for (int slot = 0; slot < MAX_PINGS; ++slot) {
        text_t address;
        int32_t time = 0;
        SystemCall(trap_LAN_GetPing, slot, address.chars, sizeof address.chars, &time);
        if (time == 0 || !Text_Equal(address.chars, browser.pinged.chars)) continue;

        char info[INFO_SIZE];
        SystemCall(trap_LAN_GetPingInfo, slot, info, sizeof info);
        if (AddFavourite(InfoValue(info, "hostname").chars, address.chars)) {
            SystemCall(trap_LAN_GetPing, slot, address.chars, sizeof address.chars, &time);
            SystemCall(trap_LAN_SaveCachedServers);
        }
        SystemCall(trap_LAN_ClearPing, slot);
        if (info[0] == '\0') {
            browser.note.Add(", though it did not answer");
            browser.isNoteTrouble = true;
        }
        browser.pinged = {};
        return;
    }
    if (Now() - browser.pingStart > PING_WAIT_MSEC) {
        Note(text_t{}.Add("No ping went to ").Add(browser.pinged.chars).chars, true);
        browser.pinged = {};
    }
}

bool PressWhileTyping(int32_t key) {
    switch (key) {
    case K_ENTER:
    case K_KP_ENTER:
        browser.isTyping = false;
        PingTypedAddress();
        break;
    case K_ESCAPE: browser.isTyping = false; break;
    case K_BACKSPACE:
        if (browser.typed.length > 0) browser.typed.chars[--browser.typed.length] = '\0';
        break;
    }
    return true;
}

// The favourites are few, and pinged whenever they are shown.
void ShowTab(int tab) {
    browser.tab = tab;
    SystemCall(trap_Cvar_Set, SHOWN_TAB, text_t{}.Add(tab).chars);
    browser.rows.count = browser.rows.chosen = browser.rows.offset = 0;  // the last order was of another list
    browser.refresh = REFRESH_NONE;
    Note("");
    ForgetStatus();
    GatherEntries();
    if (Source() == LANSRC_FAVORITES) Refresh(REFRESH_PINGS);
}

void Open() {
    browser.rows = {{-300, HEADER_TOP + 14, 600, ROW_HEIGHT}, SHOWN_SERVERS};
    for (const tab_t& tab : TABS) SystemCall(trap_LAN_MarkServerVisible, tab.source, ALL_ENTRIES, true);
    // Frees every slot of the status requests; until then none can be asked.
    SystemCall(trap_LAN_ServerStatus, nullptr, nullptr, 0);
    const int tab = Text_ToInt(Menu_Variable(SHOWN_TAB).chars);
    ShowTab(tab >= 0 && tab < TAB_COUNT ? tab : 0);
}

void Draw() {
    GoOnRefreshing();
    FollowPing();
    GatherEntries();
    FollowStatus();

    DrawTabs();
    Menu_DrawChosenRow(browser.rows);
    for (int row = Menu_FirstShown(browser.rows); row < Menu_EndShown(browser.rows); ++row) DrawServer(row);
    if (browser.rows.count == 0)
        Draw_Text(0, Menu_RowTextTop(browser.rows, 0), ROW_TEXT_HEIGHT, TABS[browser.tab].empty, COLOR_DIM);
    if (browser.rows.count > 0 && browser.isStatusIn)
        Draw_Paragraph(DETAIL_TOP, SMALL_HEIGHT, DETAIL_COLUMNS, Players(browser.status).chars, COLOR_DIM);
    const text_t typing = text_t{}.Add("Favourite's address: ").Add(browser.typed.chars).Add("_");
    if (browser.isTyping) {
        Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, typing.chars, COLOR_TEXT);
    } else {
        Draw_Text(0, NOTE_TOP, NOTE_HEIGHT, Summary().chars, SummaryColor());
    }
}

void SwitchTab(int by) {
    ShowTab((browser.tab + by + TAB_COUNT) % TAB_COUNT);
    Menu_PlayMove();
}

bool Press(int32_t key) {
    if (browser.isTyping) return PressWhileTyping(key);

    switch (key) {
    case K_LEFTARROW: SwitchTab(-1); break;
    case K_RIGHTARROW: SwitchTab(1); break;
    case K_TAB:
        browser.sorting = (browser.sorting + 1) % SORT_KEY_COUNT;
        Menu_PlayMove();
        break;
    default: return false;
    }
    return true;
}

// The letters are taken as typed, so that they follow the keyboard's layout.
void Type(int32_t character) {
    if (browser.isTyping) {
        const char typed[] = {static_cast<char>(character), '\0'};
        if (browser.typed.length < MAX_TYPED && IsTypedAddress(typed)) browser.typed.Add(typed);
        return;
    }

    const int32_t letter = character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character;
    switch (letter) {
    case 'r': Refresh(REFRESH_LIST); break;
    case 'p': Refresh(REFRESH_PINGS); break;
    case 'f': ToggleFavourite(); break;
    case 'a':
        browser.isTyping = true;
        browser.typed = {};
        Menu_PlaySelect();
        break;
    }
}

void Activate() {
    if (browser.isTyping) return;
    const text_t address = AddressOf(browser.order[browser.rows.chosen]);
    if (!IsPlainAddress(address.chars)) return;
    Menu_PlaySelect();
    Menu_Join(address.chars);
}

}  // namespace

const page_t SERVERS_PAGE = {
    .heading = "Find a server",
    .hint = "ARROWS choose - ENTER join - R refresh - P ping - F favourite - A add by address - TAB sort - ESC back",
    .rows = &browser.rows,
    .open = Open,
    .draw = Draw,
    .press = Press,
    .activate = Activate,
    .type = Type};
