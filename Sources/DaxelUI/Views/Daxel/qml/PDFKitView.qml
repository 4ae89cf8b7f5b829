import QtQuick
import QtQuick.Controls
import Daxel.Files

// The pages of the previewed PDF in one column, each drawn at the column's width.
ListView {
    id: pages
    required property var files
    clip: true
    spacing: 8
    model: files.pageCount
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    delegate: PixelImage {
        required property int index
        objectName: "page" + index
        width: pages.width
        height: Math.round(pages.width * pages.files.pageAspect(index))
        image: pages.files.pageImage(index, Math.max(1, Math.round(pages.width * Screen.devicePixelRatio)))
    }
}
