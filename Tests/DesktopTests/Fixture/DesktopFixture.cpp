// A small GTK 3 application that the desktop tests drive: a titled window with a labelled form
// (name, e-mail with a placeholder, a password holding a known secret), a text view, a read-only
// terminal view (role terminal; it pastes on Ctrl+Shift+V only), a button and a 500-row list. Its application id comes from the arguments, so two instances are two
// applications and one can stand in for a browser.
//
//   daxel-desktop-fixture APPLICATION-ID [TITLE]
//
// It prints "ready" once its window is mapped, then reads one command a line from standard input
// and answers each with "ok" (or "error: ..."), once the X server has the command's requests:
//   title TEXT        sets the window title
//   focus WIDGET      name, email, password, notes, send or list
//   type TEXT         inserts TEXT at the caret of the focused widget
//   select FROM TO    selects characters FROM..TO of the focused entry
//   move X Y          moves the window
//   margin PIXELS     leaves this much of the window free right of the form's entries
//   present           raises and activates the window
//   state WIDGET      answers "ok CARET TEXT" (line feeds written as \n)
//   label WIDGET TEXT sets the caption of a labelled field (name, email, password)
//   add TEXT          adds a line of text (a label) below the form
//   remove            removes the line added last
//   pastes MODE       normal, ignore (pastes do nothing), reformat (pastes arrive upper-cased)
//                     or claim (after a paste the program puts "claimed" on the clipboard)
//   copy TEXT         owns the clipboard: TEXT as text, and bytes 00 01 FE FF as "application/x-daxel-blob"
//   quit              ends the program
//
// Besides the answers it prints one line per key press and per paste, naming the widget:
//   event key WIDGET KEY [ctrl] [shift] [alt]
//   event paste WIDGET TEXT
//   event click WIDGET        (a primary-button press on a named widget; "window" where it
//                             reaches the window itself, also after a widget's line)
//
// Ctrl+Z in an entry takes back its last change, as the editors users have do (a GTK 3 entry
// keeps no undo history of its own).

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kSecret = "hunter2-Secret!";

struct Fixture {
    GtkWidget* window = nullptr;
    GtkWidget* box = nullptr;
    GtkWidget* form = nullptr;
    std::vector<GtkWidget*> addedLines;
    std::map<std::string, GtkWidget*> widgets;
    std::map<std::string, GtkWidget*> captions;
    std::string title;
    bool announced = false;
    std::string pasteMode = "normal";
    /// Per entry: its texts before each change, the latest last, and its text now.
    std::map<GtkWidget*, std::vector<std::string>> undoHistory;
    std::map<GtkWidget*, std::string> entryText;
    bool undoing = false;
};

Fixture fixture;

void answer(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
    if (!fixture.announced) {
        fixture.announced = true;
        answer("ready");
    }
    return FALSE;
}

std::string nameOf(GtkWidget* widget) {
    for (const auto& [name, w] : fixture.widgets)
        if (w == widget) return name;
    return "window";
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string upper(std::string text) {
    for (auto& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

constexpr const char* kBlobTarget = "application/x-daxel-blob";
const std::string kBlob("\x00\x01\xfe\xff", 4);
std::string copied;

void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
    if (info == 1)
        gtk_selection_data_set(data, gdk_atom_intern(kBlobTarget, FALSE), 8, reinterpret_cast<const guchar*>(kBlob.data()),
                               static_cast<gint>(kBlob.size()));
    else
        gtk_selection_data_set_text(data, copied.c_str(), static_cast<gint>(copied.size()));
}

void copyToClipboard(const std::string& text) {
    copied = text;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gtk_target_list_add(list, gdk_atom_intern(kBlobTarget, FALSE), 0, 1);
    gint count = 0;
    GtkTargetEntry* entries = gtk_target_table_new_from_list(list, &count);
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), entries, static_cast<guint>(count), provide,
                                nullptr, nullptr);
    gtk_target_table_free(entries, count);
    gtk_target_list_unref(list);
}

std::string clipboardText() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

/// Inserts at the caret of an entry or text view.
void insertAtCaret(GtkWidget* widget, const std::string& text) {
    if (GTK_IS_ENTRY(widget)) {
        gint position = gtk_editable_get_position(GTK_EDITABLE(widget));
        gint start = 0, end = 0;
        if (gtk_editable_get_selection_bounds(GTK_EDITABLE(widget), &start, &end)) {
            gtk_editable_delete_text(GTK_EDITABLE(widget), start, end);
            position = start;
        }
        gtk_editable_insert_text(GTK_EDITABLE(widget), text.c_str(), static_cast<gint>(text.size()), &position);
        gtk_editable_set_position(GTK_EDITABLE(widget), position);
    } else if (GTK_IS_TEXT_VIEW(widget)) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
        gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
        gtk_text_buffer_insert_at_cursor(buffer, text.c_str(), static_cast<gint>(text.size()));
    }
}

/// Pastes as the mode says; answers whether the widget's own paste should run.
bool onPaste(GtkWidget* widget) {
    const std::string text = clipboardText();
    answer("event paste " + nameOf(widget) + " " + escaped(text));
    if (fixture.pasteMode == "ignore") return false;
    if (fixture.pasteMode == "reformat") {
        insertAtCaret(widget, upper(text));
        return false;
    }
    insertAtCaret(widget, text);
    if (fixture.pasteMode == "claim") copyToClipboard("claimed");
    return false;
}

void onPasteClipboard(GtkWidget* widget, gpointer) {
    onPaste(widget);
    g_signal_stop_emission_by_name(widget, "paste-clipboard");
}

void onEntryChanged(GtkEditable* editable, gpointer) {
    GtkWidget* entry = GTK_WIDGET(editable);
    const std::string now = gtk_entry_get_text(GTK_ENTRY(entry));
    std::string& before = fixture.entryText[entry];
    if (now == before) return;
    if (!fixture.undoing) fixture.undoHistory[entry].push_back(before);
    before = now;
}

/// Puts the entry's text before its last change back, if it has changed.
void undoInEntry(GtkWidget* entry) {
    auto& history = fixture.undoHistory[entry];
    if (history.empty()) return;
    const std::string previous = history.back();
    history.pop_back();
    fixture.undoing = true;
    gtk_entry_set_text(GTK_ENTRY(entry), previous.c_str());
    fixture.undoing = false;
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
}

gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(fixture.window));
    const guint key = gdk_keyval_to_lower(event->keyval);
    const char* name = gdk_keyval_name(key);
    std::string line = "event key " + nameOf(focus) + " " + (name ? name : "?");
    if (event->state & GDK_CONTROL_MASK) line += " ctrl";
    if (event->state & GDK_SHIFT_MASK) line += " shift";
    if (event->state & GDK_MOD1_MASK) line += " alt";
    answer(line);
    // The terminal view pastes on Ctrl+Shift+V, at its end, and takes no other edit.
    if (focus && focus == fixture.widgets["terminal"]) {
        const bool chord = (event->state & GDK_CONTROL_MASK) && (event->state & GDK_SHIFT_MASK) && key == GDK_KEY_v;
        if (chord) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus));
            GtkTextIter end;
            gtk_text_buffer_get_end_iter(buffer, &end);
            gtk_text_buffer_place_cursor(buffer, &end);
            onPaste(focus);
        }
        return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
    }
    const bool undoChord = (event->state & GDK_CONTROL_MASK) && !(event->state & GDK_SHIFT_MASK) && key == GDK_KEY_z;
    if (undoChord && focus && GTK_IS_ENTRY(focus)) {
        undoInEntry(focus);
        return TRUE;
    }
    return FALSE;
}

gboolean onButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) answer("event click " + nameOf(widget));
    return FALSE;
}

std::string rest(std::istringstream& in) {
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "title") {
        gtk_window_set_title(GTK_WINDOW(fixture.window), rest(in).c_str());
        return "ok";
    }
    if (command == "label") {
        std::string name;
        in >> name;
        auto found = fixture.captions.find(name);
        if (found == fixture.captions.end()) return "error: no caption for " + name;
        gtk_label_set_text(GTK_LABEL(found->second), rest(in).c_str());
        return "ok";
    }
    if (command == "add") {
        GtkWidget* line = gtk_label_new(rest(in).c_str());
        gtk_box_pack_start(GTK_BOX(fixture.box), line, FALSE, FALSE, 0);
        // Below the form, above the text views.
        gtk_box_reorder_child(GTK_BOX(fixture.box), line, 1 + static_cast<gint>(fixture.addedLines.size()));
        gtk_widget_show(line);
        fixture.addedLines.push_back(line);
        return "ok";
    }
    if (command == "remove") {
        if (fixture.addedLines.empty()) return "error: no line was added";
        gtk_widget_destroy(fixture.addedLines.back());
        fixture.addedLines.pop_back();
        return "ok";
    }
    if (command == "focus") {
        std::string name;
        in >> name;
        auto found = fixture.widgets.find(name);
        if (found == fixture.widgets.end()) return "error: no widget " + name;
        gtk_widget_grab_focus(found->second);
        return "ok";
    }
    if (command == "type") {
        const std::string text = rest(in);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(fixture.window));
        if (GTK_IS_ENTRY(focus)) {
            gint position = gtk_editable_get_position(GTK_EDITABLE(focus));
            gtk_editable_insert_text(GTK_EDITABLE(focus), text.c_str(), static_cast<gint>(text.size()), &position);
            gtk_editable_set_position(GTK_EDITABLE(focus), position);
            return "ok";
        }
        if (GTK_IS_TEXT_VIEW(focus)) {
            gtk_text_buffer_insert_at_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus)), text.c_str(),
                                             static_cast<gint>(text.size()));
            return "ok";
        }
        return "error: the focused widget takes no text";
    }
    if (command == "select") {
        int from = 0, to = 0;
        in >> from >> to;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(fixture.window));
        if (!GTK_IS_EDITABLE(focus)) return "error: the focused widget is no entry";
        gtk_editable_select_region(GTK_EDITABLE(focus), from, to);
        return "ok";
    }
    if (command == "move") {
        int x = 0, y = 0;
        in >> x >> y;
        gtk_window_move(GTK_WINDOW(fixture.window), x, y);
        return "ok";
    }
    if (command == "margin") {
        int pixels = -1;
        in >> pixels;
        if (pixels < 0) return "error: no margin";
        gtk_widget_set_margin_end(fixture.form, pixels);
        return "ok";
    }
    if (command == "present") {
        gtk_window_present_with_time(GTK_WINDOW(fixture.window), GDK_CURRENT_TIME);
        return "ok";
    }
    if (command == "state") {
        std::string name;
        in >> name;
        auto found = fixture.widgets.find(name);
        if (found == fixture.widgets.end()) return "error: no widget " + name;
        GtkWidget* widget = found->second;
        if (GTK_IS_ENTRY(widget))
            return "ok " + std::to_string(gtk_editable_get_position(GTK_EDITABLE(widget))) + " " +
                   escaped(gtk_entry_get_text(GTK_ENTRY(widget)));
        if (GTK_IS_TEXT_VIEW(widget)) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
            GtkTextIter start, end, caret;
            gtk_text_buffer_get_bounds(buffer, &start, &end);
            gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
            gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
            std::string out = "ok " + std::to_string(gtk_text_iter_get_offset(&caret)) + " " + escaped(text);
            g_free(text);
            return out;
        }
        return "error: the widget holds no text";
    }
    if (command == "pastes") {
        std::string mode;
        in >> mode;
        if (mode != "normal" && mode != "ignore" && mode != "reformat" && mode != "claim") return "error: no mode " + mode;
        fixture.pasteMode = mode;
        return "ok";
    }
    if (command == "copy") {
        copyToClipboard(rest(in));
        return "ok";
    }
    if (command == "quit") {
        answer("ok");
        std::_Exit(0);
    }
    return "error: unknown command " + command;
}

gboolean onInput(GIOChannel* channel, GIOCondition condition, gpointer) {
    if (condition & (G_IO_HUP | G_IO_ERR)) std::_Exit(0);
    gchar* line = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF) std::_Exit(0);
    if (status == G_IO_STATUS_NORMAL && line) {
        std::string text(line, length);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) {
            const std::string reply = run(text);
            // GDK sends its requests later, from the main loop: a round trip first, so that what
            // the command asked of the X server (an activation, a move) has reached it, in the
            // order the commands came, before the answer lets the test go on.
            gdk_display_sync(gdk_display_get_default());
            answer(reply);
        }
    }
    g_free(line);
    return TRUE;
}

GtkWidget* labelled(GtkWidget* grid, int row, const char* label, GtkWidget* field, const char* name) {
    GtkWidget* caption = gtk_label_new_with_mnemonic(label);
    gtk_label_set_mnemonic_widget(GTK_LABEL(caption), field);
    gtk_widget_set_halign(caption, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), caption, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), field, 1, row, 1, 1);
    gtk_widget_set_hexpand(field, TRUE);
    fixture.widgets[name] = field;
    fixture.captions[name] = caption;
    return field;
}

void onActivate(GtkApplication* app, gpointer) {
    fixture.window = gtk_application_window_new(app);
    gtk_window_set_title(GTK_WINDOW(fixture.window), fixture.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(fixture.window), 520, 600);
    g_signal_connect(fixture.window, "map-event", G_CALLBACK(onMapped), nullptr);
    g_signal_connect(fixture.window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    fixture.box = box;
    gtk_container_add(GTK_CONTAINER(fixture.window), box);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
    fixture.form = grid;

    GtkWidget* name = labelled(grid, 0, "_Full name", gtk_entry_new(), "name");
    gtk_entry_set_text(GTK_ENTRY(name), "Ada Lovelace");
    GtkWidget* email = labelled(grid, 1, "_Email address", gtk_entry_new(), "email");
    gtk_entry_set_placeholder_text(GTK_ENTRY(email), "you@example.com");
    GtkWidget* password = labelled(grid, 2, "_Password", gtk_entry_new(), "password");
    gtk_entry_set_visibility(GTK_ENTRY(password), FALSE);
    gtk_entry_set_text(GTK_ENTRY(password), kSecret);

    GtkWidget* notes = gtk_text_view_new();
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(notes)),
                             "Meeting notes: ship the quarterly report on Friday.", -1);
    gtk_widget_set_size_request(notes, -1, 60);
    fixture.widgets["notes"] = notes;
    gtk_box_pack_start(GTK_BOX(box), notes, FALSE, FALSE, 0);

    GtkWidget* terminal = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(terminal), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(terminal), TRUE);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(terminal)), "$ ", -1);
    atk_object_set_role(gtk_widget_get_accessible(terminal), ATK_ROLE_TERMINAL);
    gtk_widget_set_size_request(terminal, -1, 40);
    fixture.widgets["terminal"] = terminal;
    gtk_box_pack_start(GTK_BOX(box), terminal, FALSE, FALSE, 0);

    for (GtkWidget* field : {name, email, password, notes})
        g_signal_connect(field, "paste-clipboard", G_CALLBACK(onPasteClipboard), nullptr);
    for (GtkWidget* entry : {name, email, password}) {
        fixture.entryText[entry] = gtk_entry_get_text(GTK_ENTRY(entry));
        g_signal_connect(entry, "changed", G_CALLBACK(onEntryChanged), nullptr);
    }

    GtkWidget* send = gtk_button_new_with_label("Send");
    fixture.widgets["send"] = send;
    gtk_box_pack_start(GTK_BOX(box), send, FALSE, FALSE, 0);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_vexpand(scroller, TRUE);
    GtkWidget* list = gtk_list_box_new();
    for (int row = 1; row <= 500; ++row) {
        const std::string text = "Row " + std::to_string(row) + " of the archive";
        gtk_list_box_insert(GTK_LIST_BOX(list), gtk_label_new(text.c_str()), -1);
    }
    gtk_container_add(GTK_CONTAINER(scroller), list);
    fixture.widgets["list"] = list;
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);

    for (const auto& [widgetName, widget] : fixture.widgets)
        g_signal_connect(widget, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    // Presses no widget keeps (on a caption, between the fields) reach the window itself.
    gtk_widget_add_events(fixture.window, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(fixture.window, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    gtk_widget_show_all(fixture.window);

    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || !g_application_id_is_valid(argv[1])) {
        std::fprintf(stderr, "usage: %s APPLICATION-ID [TITLE]\n", argv[0]);
        return 2;
    }
    fixture.title = argc == 3 ? argv[2] : "Daxel form";
    GtkApplication* app = gtk_application_new(argv[1], G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(onActivate), nullptr);
    char* programArgs[] = {argv[0], nullptr};
    const int status = g_application_run(G_APPLICATION(app), 1, programArgs);
    g_object_unref(app);
    return status;
}
