import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A scrolling form of settings cards, with room under the last for the section's banner.
ScrollView {
    id: form
    default property alias cards: column.data
    contentWidth: availableWidth
    ColumnLayout {
        id: column
        width: form.availableWidth
        spacing: 12
        Item { Layout.preferredHeight: 4 }
    }
}
