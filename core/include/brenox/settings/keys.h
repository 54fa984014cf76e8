#pragma once

// Every key of the settings store, spelled exactly as stored (case-sensitive; two keys end in a
// blank on purpose). Readers supply their own default for an unset key.

#include <cstdint>
#include <string>
#include <string_view>

namespace brenox::settings::keys {

// Application shell and host.
inline constexpr std::string_view kApplTheme = "APPL_THEME";
inline constexpr std::string_view kColorPar = "COLOR_PAR";
inline constexpr std::string_view kApplWorkLocalPath = "APPL_WORK_LOCAL_PATH";
inline constexpr std::string_view kApplLocalPath = "APPL_LOCALPATH";
inline constexpr std::string_view kContextWidth = "contextwidth";
inline constexpr std::string_view kContextHeigth = "contextHeigth";
inline constexpr std::string_view kOnWeightChanged = "onWeightChanged";
inline constexpr std::string_view kNumberOfIconBar = "numberOfIconBar";
inline constexpr std::string_view kDrawerName = "drawerName";
inline constexpr std::string_view kStartAction = "startAction";
inline constexpr std::string_view kActionsSelected = "ACTIONS_SELECTED";
inline constexpr std::string_view kModeList = "MODE_LIST";
inline constexpr std::string_view kModeConnectionList = "MODE_CONNECTION_LIST";
inline constexpr std::string_view kConfigChanger = "CONFIG_CHANGER";
inline constexpr std::string_view kTraceOnOff = "Trace on/off";
inline constexpr std::string_view kFirmwarePrefTag = "FIRMWARE_PREF_TAG";
inline constexpr std::string_view kNotificationPrefTag = "NOTIFICATION_PREF_TAG";
inline constexpr std::string_view kNotificationId = "NOTIFICATION_ID";
inline constexpr std::string_view kOpacityBottomSheet = "opacityBottomSheet";
inline constexpr std::string_view kToogleScrollMode = "toogleScrollMode";
inline constexpr std::string_view kToogleTimeMode = "toogleTimeMode";
inline constexpr std::string_view kMessageIdData = "messageIdData";
inline constexpr std::string_view kIntegerHex = "integer/HEX";
inline constexpr std::string_view kHexInteger = "HEX/integer";

// Box connection and bus settings.
inline constexpr std::string_view kConnectionType = "CONNECTION_TYPE";
inline constexpr std::string_view kAutoconnectBo = "autoconnectBo";
inline constexpr std::string_view kSerialPort = "SERIAL_PORT";
inline constexpr std::string_view kValideIpPrefTag = "VALIDE_IP_PREF_TAG";
inline constexpr std::string_view kValideIpSsidTag = "VALIDE_IP_SSID_TAG";
inline constexpr std::string_view kValideIpPasswordTag = "VALIDE_IP_PASSWORD_TAG";
inline constexpr std::string_view kWifiMode = "WIFI_MODE";
inline constexpr std::string_view kWlanInterface = "WLAN_INTERFACE";
inline constexpr std::string_view kHwVersion = "HW_VERSION";
inline constexpr std::string_view kCanLin = "CAN/LIN";
inline constexpr std::string_view kCanChannel = "CAN_CHANNEL";
inline constexpr std::string_view kCanBaudrate = "CAN_BAUDRATE";
inline constexpr std::string_view kCanFdBaudrate = "CAN_FD_BAUDRATE";
inline constexpr std::string_view kCanFdPrefTag0 = "CANFD_PREF_TAG0";
inline constexpr std::string_view kCanFdPrefTag = "CANFD_PREF_TAG";
inline constexpr std::string_view kCan1FdPayload = "CAN1_FD_payload";
inline constexpr std::string_view kIsoTpPayload = "isoTp_payload";
inline constexpr std::string_view kIsoTpTag = "ISOTP_TAG";
inline constexpr std::string_view kLinBaudrate = "LIN_BAUDRATE";
inline constexpr std::string_view kConfigureUartTag = "CONFIGURE_UART_TAG";
inline constexpr std::string_view kSchedulerList = "SCHEDULER_LIST";
inline constexpr std::string_view kSchedulerActive = "SCHEDULER_ACTIVE";
inline constexpr std::string_view kNadList = "NAD_LIST";
inline constexpr std::string_view kNadSelected = "NAD_SELECTED";
inline constexpr std::string_view kNadSelectedBo = "NAD_SELECTED_BO";
inline constexpr std::string_view kNadSelectedEdited = "NAD_SELECTED_EDITED";
inline constexpr std::string_view kLinListCount = "LIN_LIST_COUNT";
inline constexpr std::string_view kCanLinSw = "CAN_LIN_SW";
inline constexpr std::string_view kLinNad = "LIN_NAD";
inline constexpr std::string_view kPrefCanNumber = "PREF_CAN_NUMBER";
inline constexpr std::string_view kDbcFilePath = "DBC_FILE_PATH";
inline constexpr std::string_view kLdfFilePath = "LDF_FILE_PATH";
inline constexpr std::string_view kCanDatabases = "CAN_DATABASES";
inline constexpr std::string_view kLinDatabases = "LIN_DATABASES";
inline constexpr std::string_view kCanDatabasesSelected = "CAN_DATABASES_SELECTED ";  // trailing blank
inline constexpr std::string_view kLinDatabasesSelected = "LIN_DATABASES_SELECTED ";  // trailing blank
inline constexpr std::string_view kKeepFileSetting = "KEEP_FILE_SETTING";
inline constexpr std::string_view kFilterPref = "FILTER_PREF";
inline constexpr std::string_view kFilterPrefLength = "FILTER_PREF_LENGTH";
inline constexpr std::string_view kFilterPrefCounter = "FILTER_PREF_COUNTER";
inline constexpr std::string_view kDiagListPrefix = "DIAG_LIST";  // + "0" … "3"
inline constexpr std::string_view kLocalServerEnable = "LOCAL_SERVER_ENABLE";
inline constexpr std::string_view kLocalServerVariant = "LOCAL_SERVER_VARIANT";
inline constexpr std::string_view kLocalServerIp = "_controllerLocalServerIp";
inline constexpr std::string_view kLocalServerPort = "_controllerLocalServerPort";
inline constexpr std::string_view kMqttServerEnable = "MQTT_SERVER_ENABLE";
inline constexpr std::string_view kMqttServerVariant = "MQTT_SERVER_VARIANT";
inline constexpr std::string_view kMqttServerTag = "MQTT_SERVER_TAG";

// Values of the box link that must match the box firmware. They are settings (with these
// defaults) rather than literals so an installation can follow a firmware that changes them.
inline constexpr std::string_view kLinkCipherKey = "LINK_CIPHER_KEY";
inline constexpr std::string_view kLinkCipherIv = "LINK_CIPHER_IV";
inline constexpr std::string_view kApplGreeting = "APPL_GREETING";
inline constexpr std::string_view kBoxGreeting = "BOX_GREETING";

// Password of the encrypted database files; every reader and writer must use the same one.
inline constexpr std::string_view kDatabasePassword = "DATABASE_PASSWORD";

// Diagnostic answer waits in milliseconds: P2 for the first answer, P2* after each
// "response pending".
inline constexpr std::string_view kUdsP2Ms = "UDS_P2_MS";
inline constexpr std::string_view kUdsP2StarMs = "UDS_P2_STAR_MS";

// Address that "Help" opens; empty: the user guide shipped beside the program.
inline constexpr std::string_view kDocumentationUrl = "DOCUMENTATION_URL";

// Signal assignment slot families.
inline constexpr std::string_view kSlotPlot = "SET_PLOT_ELEMENTS";
inline constexpr std::string_view kSlotGauge = "GAUGE_ELEMENTS";
inline constexpr std::string_view kSlotIcon = "ICON_ELEMENTS";
inline constexpr std::string_view kSlotGridStat = "SET_GRID_STAT_ELEMENTS";
inline constexpr std::string_view kSlotBottomBar = "BottomNavigationBar";

}  // namespace brenox::settings::keys

namespace brenox::settings::defaults {

inline constexpr std::string_view kVariantCan = "CAN Variant";
inline constexpr std::string_view kVariantLin = "LIN Variant";
inline constexpr std::string_view kChannel0 = "channel0";
inline constexpr std::string_view kChannel1 = "channel1";

inline constexpr std::string_view kLinkCipherKey = "Tj4Rn8Ue1Hx6Vb3$";
inline constexpr std::string_view kLinkCipherIv = "3,81,46,90,12,68,31,5,74,26,93,40,17,62,8,59";
// 15 and 18 upper-case characters; the simulator uses the same defaults.
inline constexpr std::string_view kApplGreeting = "BRENOXHELLOBOXZ";
inline constexpr std::string_view kBoxGreeting = "ZURAZAZURHELLOAPPL";
// 39 letters, digits and "_".
inline constexpr std::string_view kDatabasePassword = "Brx_Db7Kq2Vm9Lw4Tz8Hn3Pc6Rf1Gs5Yj0Xd_Ue";

}  // namespace brenox::settings::defaults

namespace brenox::settings {

// Key of a signal assignment slot: variant text, channel text, family word and slot number,
// concatenated. The LIN variant always uses "channel0".
std::string slotKey(std::string_view variant, std::string_view canChannel, std::string_view family,
                    int slot);

class SettingsStore;
// The same, with variant and channel read from the store (unset: "CAN Variant", "channel0").
std::string slotKey(const SettingsStore& store, std::string_view family, int slot);

}  // namespace brenox::settings
