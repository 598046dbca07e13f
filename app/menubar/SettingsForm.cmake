# The popover's Settings tab: the settings form, its sync status row and its accent swatches.
add_library(app_settingsform STATIC SettingsView.cpp SyncStatusRow.cpp AccentSwatches.cpp
                                    UrlOpener.cpp)
quorvel_target_defaults(app_settingsform)
set_target_properties(app_settingsform PROPERTIES AUTOMOC ON)
target_link_libraries(app_settingsform PUBLIC app_kit app_feedback app_settings app_capture
                                              app_exchange app_tour Qt6::Widgets)
