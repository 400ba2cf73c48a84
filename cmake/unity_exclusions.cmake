# Files kept out of unity batches (see KORVEL_UNITY_BUILD in korvel.cmake),
# each because it cannot share a translation unit with its neighbours.
set(KORVEL_UNITY_EXCLUSIONS
  tests/app/features/triage/presentation/widgets/previews/external_handoff_preview_test.cpp
  tests/app/features/triage/presentation/insights_inbox_test.cpp
  tests/app/features/triage/presentation/widgets/preview_screenshots_test.cpp
  tests/app/core/database/live_clip_count_test.cpp
  tests/app/core/engine_client/engine_locations_test.cpp
  tests/app/core/insights/term_vectors_test.cpp
  tests/app/features/triage/domain/previews/certificate_reading_test.cpp
  tests/app/features/triage/domain/previews/preview_readers_test.cpp
  tests/app/features/triage/presentation/widgets/previews/contact_geo_model_panes_test.cpp
  tests/app/features/triage/presentation/widgets/previews/data_previews_test.cpp
  tests/app/features/triage/presentation/widgets/previews/document_panes_test.cpp
  tests/app/features/triage/presentation/widgets/previews/document_preview_test.cpp
  tests/app/features/triage/presentation/widgets/previews/document_slide_book_subtitle_panes_test.cpp
  tests/app/features/triage/presentation/widgets/previews/image_preview_test.cpp
  tests/native/hub/binary_parser/zip_codec_test.cpp
)
