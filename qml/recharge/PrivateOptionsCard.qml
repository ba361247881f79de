pragma ComponentBehavior: Bound

import QtQuick
import Vessin

// The private mode's options: IP type chips and region chips. The host owns the choices;
// a click hands the option's value over.
GlassCard {
    id: root

    property var ipOptions: []
    property var regionOptions: []
    property string selectedIpType: ""
    property string selectedRegion: ""
    property color ink2: "#b3e6eefa"
    property color ink3: "#75e6eefa"
    property color primary: "#50aaff"
    property color edge: "#48ffffff"

    signal ipTypeChosen(var value)
    signal regionChosen(var value)

    height: 116
    radius: 16

    Row {
        id: columns
        anchors.fill: parent
        anchors.margins: 18
        spacing: 42

        OptionColumn {
            width: 410
            title: "IP 类型"
            note: "原生住宅 IP 更适合对 IP 质量要求高的游戏"
            ink2: root.ink2
            ink3: root.ink3

            Flow {
                width: parent.width
                spacing: 8

                Repeater {
                    model: root.ipOptions

                    ChoiceChip {
                        required property var modelData
                        objectName: "privateIpChip_" + modelData.value
                        minimumWidth: 92
                        textPadding: 32
                        height: 34
                        fontSize: 12
                        text: modelData.text
                        selected: String(modelData.value) === root.selectedIpType
                        lightMode: root.lightMode
                        primary: root.primary
                        edge: root.edge
                        textColor: root.ink2
                        selectedTextColor: root.primary
                        onClicked: root.ipTypeChosen(modelData.value)
                    }
                }
            }
        }

        OptionColumn {
            width: columns.width - 452
            title: "加速区服"
            note: "选定区服后全程独享同一节点出口"
            ink2: root.ink2
            ink3: root.ink3

            Flow {
                width: parent.width
                spacing: 7

                Repeater {
                    model: root.regionOptions

                    ChoiceChip {
                        required property var modelData
                        objectName: "regionChip_" + modelData.value
                        minimumWidth: 62
                        textPadding: 24
                        height: 32
                        fontSize: 11
                        text: modelData.text
                        selected: String(modelData.value) === root.selectedRegion
                        lightMode: root.lightMode
                        primary: root.primary
                        edge: root.edge
                        textColor: root.ink2
                        selectedTextColor: root.primary
                        onClicked: root.regionChosen(modelData.value)
                    }
                }
            }
        }
    }
}
