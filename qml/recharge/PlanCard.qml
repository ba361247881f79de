pragma ComponentBehavior: Bound

import QtQuick
import Vessin
import "RechargeLogic.js" as Logic

// One plan of the shop page: its name, description, badge, benefit rows and price. A click
// on an enabled plan asks the host to choose it.
GlassCard {
    id: root

    property var product: ({})
    property bool selected: false
    property string purchaseMode: "shared"
    property string selectedIpType: ""
    property color ink: "#e6eefa"
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color ink4: "#42e6eefa"
    property color primary: "#50aaff"
    property color accent: "#ff8c50"
    property color cardFill: "#16ffffff"
    property color edge: "#48ffffff"

    signal chosen()

    readonly property bool enabledPlan: !!product && product.enabled !== false && product.available !== false
    readonly property var benefitItems: Logic.productBenefits(product, purchaseMode)
    readonly property string flagText: Logic.productFlag(product)
    readonly property string priceText: Logic.money(Logic.productPrice(product, selectedIpType))

    // Beside the price the texts have the card's width less 190. A card too narrow for even a
    // few characters there (six plans in a row) puts them under the price, across the card.
    readonly property bool compact: width - 190 < 48
    readonly property real textWidth: compact ? width - 68 : width - 190
    // The name may run on up to the price, so that the part of it that tells plans apart
    // (the region at its end) is seen; a name longer still takes a second line.
    readonly property real nameWidth: compact ? textWidth : priceColumn.x + priceRow.x - 10 - textColumn.x
    readonly property real bottomMargin: 14
    // The benefit rows that fit above the bottom margin; the rest are left out, so that no row
    // is drawn over the edge of the card or across the next section.
    readonly property real benefitRowPitch: 16 + benefitList.spacing
    readonly property real benefitTop: textColumn.y + (planBadge.visible ? planBadge.y + planBadge.height
                                                                         : planDescription.y + planDescription.height)
                                       + 2 * textColumn.spacing + benefitHeading.implicitHeight
    readonly property int shownBenefitCount: Math.max(0, Math.min(
        benefitItems.length,
        Math.floor((height - bottomMargin - benefitTop + benefitList.spacing) / benefitRowPitch)))

    radius: 16
    color: selected ? (lightMode ? "#202f7bf2" : "#2050aaff") : cardFill
    border.color: selected ? primary : edge
    opacity: enabledPlan ? 1 : 0.45

    Rectangle {
        objectName: "choiceMark"
        x: 18
        y: 21
        width: 17
        height: 17
        radius: 9
        color: "transparent"
        border.width: 1
        border.color: root.selected ? root.primary : root.ink4

        Rectangle {
            anchors.centerIn: parent
            width: 9
            height: 9
            radius: 5
            color: root.primary
            visible: root.selected
        }
    }

    Column {
        id: textColumn
        x: 50
        y: root.compact ? priceColumn.y + priceColumn.height + 8 : 17
        width: root.textWidth
        spacing: 4

        Text {
            objectName: "planName"
            width: root.nameWidth
            text: Logic.productName(root.product, root.purchaseMode)
            textFormat: Text.PlainText
            color: root.ink
            font.pixelSize: 14
            font.weight: 590
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            id: planDescription
            objectName: "planDescription"
            width: parent.width
            text: Logic.productDescription(root.product, root.purchaseMode)
            textFormat: Text.PlainText
            color: root.ink3
            font.pixelSize: 10
            elide: Text.ElideRight
        }

        Rectangle {
            id: planBadge
            objectName: "planBadge"
            visible: root.flagText !== ""
            width: Math.min(badgeText.implicitWidth + 18, root.width - 68)
            height: 22
            radius: 11
            color: "#18ff8c50"
            border.width: 1
            border.color: "#66ff8c50"

            Text {
                id: badgeText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, planBadge.width - 12)
                elide: Text.ElideRight
                text: root.flagText
                textFormat: Text.PlainText
                color: root.accent
                font.pixelSize: 9
            }
        }

        Text {
            id: benefitHeading
            visible: root.shownBenefitCount > 0
            topPadding: 3
            text: "套餐内容"
            color: root.ink2
            font.pixelSize: 10
            font.weight: 590
        }

        Column {
            id: benefitList
            objectName: "benefitList"
            visible: root.shownBenefitCount > 0
            width: parent.width
            spacing: 2

            Repeater {
                model: root.benefitItems.slice(0, root.shownBenefitCount)

                Row {
                    id: benefitRow
                    required property var modelData

                    // A row being removed has no parent any more.
                    width: benefitList.width
                    height: 16
                    spacing: 5

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        name: "check"
                        color: root.primary
                        strokeWidth: 2
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: benefitRow.width - 16
                        text: benefitRow.modelData.detail
                              ? benefitRow.modelData.title + " · " + benefitRow.modelData.detail
                              : benefitRow.modelData.title
                        textFormat: Text.PlainText
                        color: root.ink2
                        font.pixelSize: 9
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Column {
        id: priceColumn
        anchors.right: parent.right
        anchors.rightMargin: 18
        y: 20
        width: 108

        Row {
            id: priceRow
            anchors.right: parent.right
            spacing: 2

            Text {
                anchors.baseline: planPrice.baseline
                text: "¥"
                color: root.ink
                font.pixelSize: 13
            }

            Text {
                id: planPrice
                objectName: "planPrice"
                text: root.priceText
                color: root.ink
                font.pixelSize: 24
                font.weight: 590
            }

            Text {
                anchors.baseline: planPrice.baseline
                text: Logic.productUnit(root.product, root.purchaseMode)
                textFormat: Text.PlainText
                color: root.ink3
                font.pixelSize: 10
            }
        }

        Text {
            objectName: "planTotal"
            anchors.right: parent.right
            topPadding: 6
            text: "合计 ¥" + root.priceText
            color: root.ink3
            font.pixelSize: 9
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabledPlan
        cursorShape: Qt.PointingHandCursor
        onClicked: root.chosen()
    }
}
