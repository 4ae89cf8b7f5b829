# The first-run views: Qt Quick files built into the user-interface library. The tour's dimmer
# and arrow draw with QtQuick.Shapes.
target_link_libraries(DaxelUI PUBLIC Qt6::Quick)
file(GLOB DAXEL_ONBOARDING_VIEWS CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_LIST_DIR}/qml"
  "${CMAKE_CURRENT_LIST_DIR}/qml/*.qml" "${CMAKE_CURRENT_LIST_DIR}/qml/*.js")
list(TRANSFORM DAXEL_ONBOARDING_VIEWS PREPEND "${CMAKE_CURRENT_LIST_DIR}/qml/")
daxel_qml_resources(DaxelUI "onboarding_views" PREFIX "/daxel/onboarding" BASE "${CMAKE_CURRENT_LIST_DIR}/qml"
  FILES ${DAXEL_ONBOARDING_VIEWS})
# The setup flow's tests run it against the real account client on a loopback service, the
# keychain-backed secret store and the settings file.
if(TARGET DaxelUITests)
  target_link_libraries(DaxelUITests PRIVATE DaxelAI DaxelStore DaxelTestSupport)
endif()
