# The browser build defines nlohmann_json::nlohmann_json itself (cmake/web/Web.cmake).
set(nlohmann_json_FOUND TRUE)
